#include "agent/RealHost.h"
#include "platform/EventGuard.h"

#include <QApplication>
#include <QTimer>
#include <utility>

#include "agent/AgentLog.h"
#include "agent/CharacterFile.h"
#include "agent/RealCharacter.h"

namespace agent {

RealHost::RealHost(Options options, QObject* parent) : Host(parent), options_(std::move(options)) {}

RealHost::~RealHost() {
  for (const QString& line : std::exchange(heldListenLog_, {})) appendAgentLog(line);
  for (auto& [id, c] : characters_) c->detach();
  characters_.clear();
}

void RealHost::post(std::function<void()> raise) {
  QMetaObject::invokeMethod(
      this, [raise = std::move(raise)] { platform::guardEvent("agent.RealHost.event", raise); }, Qt::QueuedConnection);
}

CharacterPtr RealHost::load(const QString& id, const QString& file) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    throw AgentError(err::ServerUnavailable, QStringLiteral("The character windows need a running desktop application"));
  if (characters_.count(id))
    throw AgentError(err::AlreadyLoaded, QStringLiteral("A character %1 is already loaded").arg(id));
  const QString path = characterFilePath(file);
  const CharacterDescription d = readCharacterFile(path);
  auto c = std::make_shared<RealCharacter>(this, id, d);
  characters_[id] = c;
  appendAgentLog(agentLogLine(id, c->name(), QStringLiteral("Load"), {path}));
  return c;
}

void RealHost::checkCharacterFile(const QString& file) const { readCharacterFile(characterFilePath(file)); }

CharacterPtr RealHost::character(const QString& id) const {
  auto it = characters_.find(id);
  return it == characters_.end() ? nullptr : it->second;
}

void RealHost::unload(const QString& id) {
  auto it = characters_.find(id);
  if (it == characters_.end()) return;
  appendAgentLog(agentLogLine(id, it->second->name(), QStringLiteral("Unload")));
  if (id == listenerId_) {
    if (recognizer_) recognizer_->stopListening();
    listenerId_.clear();
    grammarFor_.clear();
  }
  it->second->detach();
  characters_.erase(it);
}

QStringList RealHost::characterIds() const {
  QStringList out;
  for (const auto& [id, c] : characters_) out << id;
  return out;
}

// --- Speech input ---

void RealHost::setRecognitionTuning(const RecognitionTuning& tuning) {
  tuning_ = tuning;
  if (recognizer_) recognizer_->tune(tuning);
}

Recognizer* RealHost::ensureRecognizer() {
  if (!recognizer_ && !recognizerTried_) {
    recognizerTried_ = true;
    if (options_.recognizerFactory) recognizer_ = options_.recognizerFactory();
    if (recognizer_) {
      recognizer_->tune(tuning_);
      connect(recognizer_.get(), &Recognizer::recognized, this,
              platform::guardedSlot(QStringLiteral("agent.RealHost.onRecognized"), this, &RealHost::onRecognized));
      connect(recognizer_.get(), &Recognizer::hearingStarted, this, [this] { hearing_ = true; });
      connect(recognizer_.get(), &Recognizer::grammarReady, this, [this](bool ok) {
        if (!ok) grammarOk_ = false;
        // Listening with the grammar in, for whoever reads the log.
        for (const QString& line : std::exchange(heldListenLog_, {})) appendAgentLog(line);
      });
      connect(recognizer_.get(), &Recognizer::notRecognized, this, [this](const QString& heard) {
        hearing_ = false;
        // For whoever reads the log: what was heard and matched no command.
        if (auto c = listener()) appendAgentLog(agentLogLine(c->id(), c->name(), QStringLiteral("NotRecognized"), {heard}));
        raiseListenDecided();
      });
      connect(recognizer_.get(), &Recognizer::listeningEnded, this, platform::guardedSlot(QStringLiteral("agent.RealHost.listeningEnded"), [this] {
        hearing_ = false;
        // While the push-to-talk key is held the character keeps listening.
        if (pushToTalk_ && recognizer_ && grammarOk_ && recognizer_->hasAudioInput())
          QTimer::singleShot(0, this, platform::guardedSlot(QStringLiteral("agent.RealHost.pushToTalk"), [this] {
            if (pushToTalk_ && recognizer_ && recognizer_->state() != ListenState::Listening)
              recognizer_->startListening();
          }));
      }));
    }
  }
  return recognizer_.get();
}

int RealHost::srStatus() {
  Recognizer* r = ensureRecognizer();
  if (!r) return 4;
  if (!r->hasAudioInput()) return 1;
  return 0;
}

std::shared_ptr<RealCharacter> RealHost::listener() const {
  auto it = characters_.find(listenerId_);
  if (it != characters_.end()) return it->second;
  return characters_.empty() ? nullptr : characters_.begin()->second;
}

void RealHost::updateGrammar() {
  auto c = listener();
  if (!recognizer_ || !c) return;
  if (!grammarDirty_ && grammarFor_ == c->id()) return;
  std::vector<GrammarCommand> commands;
  for (const AgentCommand& cmd : c->commands().all())
    if (cmd.enabled && !cmd.voice.trimmed().isEmpty()) commands.push_back({cmd.name, cmd.voice});
  grammarOk_ = recognizer_->setCommands(commands);
  grammarFor_ = c->id();
  grammarDirty_ = false;
}

void RealHost::commandsChanged(RealCharacter& c) {
  auto l = listener();
  if (l && l.get() != &c) return;
  grammarDirty_ = true;
  // A session that is open hears the new commands; a batch of changes made in
  // one go is compiled once.
  if (recognizer_ && recognizer_->state() == ListenState::Listening && !grammarUpdateScheduled_) {
    grammarUpdateScheduled_ = true;
    QTimer::singleShot(0, this, platform::guardedSlot(QStringLiteral("agent.RealHost.updateGrammar"), [this] {
      grammarUpdateScheduled_ = false;
      updateGrammar();
    }));
  }
}

bool RealHost::listen(RealCharacter& c, bool on) {
  Recognizer* r = ensureRecognizer();
  bool result = false;
  if (r) {
    if (on) {
      if (r->hasAudioInput()) {
        if (listenerId_ != c.id()) grammarDirty_ = true;
        listenerId_ = c.id();
        updateGrammar();
        const bool open = r->state() == ListenState::Listening;
        // Back on after the user switched listening off: what was said
        // meanwhile is not heard.
        if (grammarOk_ && !open && forgetOnListen_) r->forgetHeard();
        result = grammarOk_ && (open || r->startListening());
        if (result && forgetOnListen_) confirmListeningBack();
      }
    } else {
      r->stopListening();
      result = true;
    }
  }
  const QString line = agentLogLine(c.id(), c.name(), QStringLiteral("Listen"),
                                    {on ? QStringLiteral("on") : QStringLiteral("off"),
                                     result ? QStringLiteral("true") : QStringLiteral("false")});
  // While the grammar of the current commands is still being built, the
  // session is open and keeps what is said for it; the log says listening
  // is on once the grammar is in (the lines in their order).
  if (r && (r->grammarPending() || !heldListenLog_.isEmpty())) heldListenLog_ << line;
  else appendAgentLog(line);
  return result;
}

void RealHost::ownVoiceEnded() {
  // Kept sound from while a character spoke is the character's own voice
  // (through the speakers into the microphone): never heard as a command.
  if (recognizer_) recognizer_->forgetOwnSound();
}

void RealHost::forgetHeard() { forgetOnListen_ = true; }

// Listening is back once it is still on when the event loop comes round
// again: switched on and straight off again in one go (ending listening
// before an action), it is not, and the session after that still starts
// from when it opens.
void RealHost::confirmListeningBack() {
  if (listeningBackCheck_) return;
  listeningBackCheck_ = true;
  QTimer::singleShot(0, this, platform::guardedSlot(QStringLiteral("agent.RealHost.listeningBack"), [this] {
    listeningBackCheck_ = false;
    if (recognizer_ && recognizer_->state() == ListenState::Listening) forgetOnListen_ = false;
  }));
}

void RealHost::setPushToTalk(bool held) {
  pushToTalk_ = held;
  auto c = listener();
  Recognizer* r = ensureRecognizer();
  if (!c || !r) return;
  if (held) {
    if (!r->hasAudioInput()) return;
    listenerId_ = c->id();
    updateGrammar();
    if (grammarOk_ && r->state() != ListenState::Listening) {
      r->forgetHeard();
      r->startListening();
    }
    return;
  }
  // Released: an utterance being heard is let finish (for at most 3 s).
  if (!hearing_) {
    r->stopListening();
    return;
  }
  QTimer::singleShot(3000, this, platform::guardedSlot(QStringLiteral("agent.RealHost.pushToTalkReleased"), [this] {
    if (!pushToTalk_ && recognizer_) recognizer_->stopListening();
  }));
}

void RealHost::onRecognized(const QString& name, const QString& heard, int confidence) {
  hearing_ = false;
  auto c = listener();
  if (!c) return;
  const auto cmd = c->commands().item(name);
  if (cmd && cmd->enabled) raiseCommand(*c, name, heard, confidence);
  raiseListenDecided();
}

// After the command event (posted the same way, so it comes first).
void RealHost::raiseListenDecided() {
  auto c = listener();
  if (!c) return;
  post([this, id = c->id()] { emit listenDecided(id); });
}

void RealHost::raiseCommand(RealCharacter& c, const QString& name, const QString& heard, int confidence) {
  appendAgentLog(agentLogLine(c.id(), c.name(), QStringLiteral("Command"), {name}));
  const UserInput input{c.id(), name, heard, confidence};
  post([this, input] { emit command(input); });
}

}  // namespace agent
