#include "agent/Recognizer.h"
#include "platform/EventGuard.h"

#include <QMetaObject>
#include <QPointer>
#include <QHash>
#include <QSet>

#include <sphinxbase/fsg_model.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "agent/AudioInput.h"
#include "agent/JsgfGrammar.h"
#include "agent/Pronunciation.h"
#include "agent/SphinxEngine.h"
#include "agent/SphinxGrammar.h"
#include "agent/VoicePhrase.h"

namespace agent {
namespace {

// What the decoder listens for, with the names to report back.
struct CommandTable {
  std::vector<QString> names;
  std::vector<VoicePhrase> phrases;
  QSet<QString> fillers;  // filler words of this grammar

  bool isGarbage(const QString& w) const { return JsgfGrammar::isGarbageWord(w) || fillers.contains(w); }
};

struct Decision {
  int command = -1;  // index into the table, -1: nothing matched
  QString heard;
  int confidence = 0;
};

Decision decide(const CommandTable& table, const SphinxHypothesis& hyp) {
  Decision d;
  QStringList real;
  for (const QString& w : hyp.words)
    if (!table.isGarbage(w)) real << w;
  d.heard = real.join(u' ');
  if (real.isEmpty()) return d;
  int best = 0;
  for (size_t i = 0; i < table.phrases.size(); ++i) {
    const int score = table.phrases[i].match(hyp.words, [&](const QString& w) { return table.isGarbage(w); });
    if (score > best) {  // the first of equal matches wins
      best = score;
      d.command = int(i);
    }
  }
  if (d.command >= 0) {
    // The share of the utterance taken by real words, scaled by the path's
    // posterior when the decoder computed one.
    const double share = double(real.size()) / double(hyp.words.size());
    const double post = hyp.posterior > 0 ? hyp.posterior : 1.0;
    d.confidence = std::clamp(int(std::lround(100.0 * share * post)), 1, 100);
  }
  return d;
}

class RealRecognizer : public Recognizer {
 public:
  RealRecognizer(const RecognizerOptions& o, QObject* parent) : options_(o) {
    setParent(parent);
    SphinxSettings s;
    s.modelFolder = o.modelFolder;
    s.postSpeechFrames = std::max(5, o.endSilenceMs / 10);
    for (const QString& g : JsgfGrammar::garbageWords()) s.initialWords.emplace_back(g, JsgfGrammar::garbagePhones(g));
    // Wider beams than the decoder's defaults: with many commands and the
    // rejection loop, the defaults lose the right path too often.
    s.extra = {{"-beam", "1e-60"}, {"-pbeam", "1e-60"}, {"-wbeam", "1e-40"}};
    // A noise floor of about -45 dB under full scale: what a quiet room gives
    // a microphone. Without it, speech with digitally silent stretches
    // (espeak-ng's, a gated microphone's) swaps "camera" for "printer" and
    // "video" for "radio" even with only those two commands to choose from.
    // Measured with espeak-ng speech against 1,000 commands: ±150 to ±300
    // gives the best share right; ±600 starts to cost words.
    s.noiseFloor = 300;
    engine_ = SphinxEngine::create(s, &error_);
    if (engine_) {
      // The filler words the model's dictionary has.
      QString ignored;
      engine_->addWords(engine_->lookupDictionary(JsgfGrammar::fillerWords()), &ignored);
      for (const QString& f : JsgfGrammar::fillerWords())
        if (engine_->hasWord(f)) fillerWords_ << f;
      if (!compile({}, std::make_shared<CommandTable>())) engine_.reset();
    }
    if (engine_) worker_ = std::thread([this] { run(); });
  }

  ~RealRecognizer() override {
    {
      std::lock_guard l(ctl_);
      quit_ = true;
      listening_ = false;
      ++session_;
    }
    cv_.notify_all();
    {
      std::lock_guard l(ctl_);
      if (audio_) audio_->interrupt();
    }
    if (worker_.joinable()) worker_.join();
  }

  bool setCommands(const std::vector<GrammarCommand>& commands) override {
    if (!engine_) return false;
    auto table = std::make_shared<CommandTable>();
    for (const GrammarCommand& c : commands) {
      VoicePhrase p = VoicePhrase::parse(c.voicePhrase);
      if (!p.ok()) {
        error_ = QStringLiteral("the voice phrase \"%1\" of the command \"%2\": %3").arg(c.voicePhrase, c.name, p.error());
        return false;
      }
      if (p.isBlank()) continue;  // a command without a voice (menu only)
      table->names.push_back(c.name);
      table->phrases.push_back(std::move(p));
    }
    const auto words = missingPronunciations(*table);
    return compile(words, std::move(table));
  }

  bool startListening() override {
    if (!engine_) return false;
    std::lock_guard l(ctl_);
    if (listening_) return true;
    if (!audio_) {
      AudioOptions ao;
      ao.pace = options_.audioPace;
      QString why;
      audio_ = AudioInputs::open(ao, &why);
      if (!audio_) {
        error_ = why;
        return false;
      }
    }
    ++session_;
    listening_ = true;
    cv_.notify_all();
    return true;
  }

  void stopListening() override {
    std::lock_guard l(ctl_);
    ++session_;
    listening_ = false;
    cv_.notify_all();
  }

  ListenState state() const override { return listening_ ? ListenState::Listening : ListenState::Idle; }

  bool hasAudioInput() const override { return engine_ && (audio_ || AudioInputs::available()); }

  QString errorText() const override { return error_; }

 private:
  // Words of the table the dictionary lacks, with espeak-ng's pronunciation.
  std::vector<std::pair<QString, QString>> missingPronunciations(CommandTable& table) {
    QStringList missing;
    {
      std::lock_guard l(engineMutex_);
      QSet<QString> seen;
      for (const VoicePhrase& p : table.phrases)
        for (const QString& w : p.words())
          if (!seen.contains(w)) {
            seen.insert(w);
            if (!engine_->hasWord(w)) missing << w;
          }
    }
    std::vector<std::pair<QString, QString>> out;
    if (missing.isEmpty()) return out;
    // The model's dictionary, and espeak-ng's pronunciation beside it: the
    // only one for words the dictionary lacks, a further one where it says
    // the word differently.
    {
      std::lock_guard l(engineMutex_);
      out = engine_->lookupDictionary(missing);
    }
    QHash<QString, QStringList> known;
    for (const auto& [w, phones] : out) {
      const qsizetype open = w.indexOf(u'(');
      known[open > 0 ? w.left(open) : w] << phones;
    }
    const QStringList phones = Pronunciation::phonesFor(missing);
    QStringList unsayable;
    for (int i = 0; i < missing.size(); ++i) {
      const QStringList& have = known.value(missing[i]);
      if (phones[i].isEmpty()) {
        if (have.isEmpty()) unsayable << missing[i];
        continue;
      }
      if (have.contains(phones[i])) continue;
      out.emplace_back(have.isEmpty() ? missing[i] : QStringLiteral("%1(%2)").arg(missing[i]).arg(have.size() + 1),
                       phones[i]);
    }
    if (!unsayable.isEmpty()) {
      // Commands with a word nobody can say are left out of the grammar.
      CommandTable kept;
      QStringList dropped;
      for (size_t i = 0; i < table.phrases.size(); ++i) {
        bool ok = true;
        for (const QString& w : table.phrases[i].words())
          if (unsayable.contains(w)) ok = false;
        if (ok) {
          kept.names.push_back(table.names[i]);
          kept.phrases.push_back(table.phrases[i]);
        } else {
          dropped << table.names[i];
        }
      }
      table = std::move(kept);
      error_ = QStringLiteral("no pronunciation for %1; left out: %2")
                   .arg(unsayable.join(QStringLiteral(", ")), dropped.join(QStringLiteral(", ")));
    }
    return out;
  }

  // Compiles the grammar and makes it and its table the current ones
  // together; on failure both stay as they were.
  bool compile(const std::vector<std::pair<QString, QString>>& words, std::shared_ptr<CommandTable> table) {
    std::lock_guard l(engineMutex_);
    if (!engine_->addWords(words, &error_)) return false;
    FsgTuning t;
    t.languageWeight = engine_->languageWeight();
    // Filler words: the common words that are no word of a phrase and that
    // the decoder knows.
    QSet<QString> used;
    for (const VoicePhrase& p : table->phrases)
      for (const QString& w : p.words()) used.insert(w);
    QStringList fillers;
    for (const QString& f : fillerWords_)
      if (!used.contains(f)) fillers << f;
    table->fillers = QSet<QString>(fillers.begin(), fillers.end());
    fsg_model_t* fsg = SphinxGrammar::build(table->phrases, engine_->logmath(), t, fillers,
                                            [&](const QString& w) { return engine_->alternates(w); });
    if (!fsg) {
      error_ = QStringLiteral("the grammar could not be built");
      return false;
    }
    const bool ok = engine_->setFsg(QStringLiteral("commands"), fsg, &error_);
    fsg_model_free(fsg);
    if (ok) table_ = std::move(table);
    return ok;
  }

  bool current(uint64_t session) const { return session_ == session && listening_ && !quit_; }

  void run() {
    std::unique_lock l(ctl_);
    while (!quit_) {
      cv_.wait(l, [&] { return quit_ || listening_; });
      if (quit_) break;
      const uint64_t session = session_;
      AudioInput* audio = audio_.get();
      l.unlock();
      listen(session, audio);
      l.lock();
    }
  }

  // One listening session: until an utterance is decided, the session is
  // closed or superseded, nobody speaks for too long, or the input fails.
  void listen(uint64_t session, AudioInput* audio) {
    audio->resume();
    constexpr int kBlock = AudioInput::kRate / 100;  // 10 ms
    int16_t block[kBlock];
    bool speaking = false;
    int64_t silentSamples = 0;
    const int64_t timeoutSamples = int64_t(options_.sessionTimeoutMs) * AudioInput::kRate / 1000;
    {
      std::lock_guard e(engineMutex_);
      engine_->startUtterance();
    }
    while (current(session)) {
      if (!audio->read(block, kBlock)) {
        if (!current(session)) break;
        post(session, [this] { error_ = QStringLiteral("the sound input failed"); }, Kind::End);
        break;
      }
      std::unique_lock e(engineMutex_);
      if (!current(session)) break;
      if (!engine_->inUtterance()) engine_->startUtterance();  // the grammar was replaced
      engine_->process(block, kBlock);
      const bool inSpeech = engine_->inSpeech();
      if (inSpeech && !speaking) {
        speaking = true;
        post(session, [this] { emit hearingStarted(); }, Kind::Progress);
      }
      if (speaking && !inSpeech) {
        const SphinxHypothesis hyp = engine_->endUtterance(false);
        const std::shared_ptr<const CommandTable> table = table_;
        e.unlock();
        const Decision d = decide(*table, hyp);
        const QString name = d.command >= 0 ? table->names[size_t(d.command)] : QString();
        post(session, [this, d, name] {
          if (d.command >= 0) emit recognized(name, d.heard, d.confidence);
          else emit notRecognized(d.heard);
        }, Kind::Result);
        return;
      }
      e.unlock();
      if (!speaking && (silentSamples += kBlock) >= timeoutSamples) {
        post(session, [] {}, Kind::End);
        break;
      }
    }
    std::lock_guard e(engineMutex_);
    engine_->abortUtterance();
  }

  enum class Kind { Progress, Result, End };

  // Runs `what` on the owner's thread. Progress is dropped when the session
  // is no longer the current one when it arrives; a result counts when it
  // was decided inside the current session, even if the session changes
  // before it arrives. Results and ends close the session; listeningEnded
  // follows them while no new session has started.
  template <class F>
  void post(uint64_t session, F what, Kind kind) {
    if (kind != Kind::Progress) {
      std::lock_guard l(ctl_);
      if (session_ != session) return;
      listening_ = false;
    }
    QPointer<RealRecognizer> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, session, what, kind] {
          platform::guardEvent("agent.Recognizer.result", [&] {
            if (!self) return;
            if (kind != Kind::Result && self->session_ != session) return;
            what();
            if (kind != Kind::Progress && self && self->session_ == session) emit self->listeningEnded();
          });
        },
        Qt::QueuedConnection);
  }

  RecognizerOptions options_;
  QString error_;
  std::unique_ptr<SphinxEngine> engine_;
  std::mutex engineMutex_;  // engine_ and table_
  std::shared_ptr<const CommandTable> table_;
  QStringList fillerWords_;

  std::mutex ctl_;  // the fields below
  std::condition_variable cv_;
  std::unique_ptr<AudioInput> audio_;
  std::atomic<uint64_t> session_{0};
  std::atomic<bool> listening_{false};
  std::atomic<bool> quit_{false};
  std::thread worker_;
};

}  // namespace

std::unique_ptr<Recognizer> Recognizer::createReal(QObject* parent) {
  return createReal(RecognizerOptions{}, parent);
}

std::unique_ptr<Recognizer> Recognizer::createReal(const RecognizerOptions& options, QObject* parent) {
  return std::make_unique<RealRecognizer>(options, parent);
}

}  // namespace agent
