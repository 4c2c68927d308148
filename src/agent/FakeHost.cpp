/*
 * An in-memory Host whose characters queue their requests and do nothing with them until the
 * caller steps the host. Calls on a character are logged through record() and, when they are
 * requests, join that character's own queue. runNext() then takes the lowest-numbered request that
 * can run from the fronts of the queues, applies its effect at once and emits the matching
 * signals. User input is produced by the raise functions, and outcomes such as a failed load or a
 * refused listen are set up beforehand. A character holds a plain pointer back to its host, which
 * is cleared when either goes away.
 */
#include "agent/FakeHost.h"

#include <QFileInfo>
#include <QPoint>
#include <algorithm>

#include "agent/AgentLog.h"
#include "agent/Animation.h"
#include "agent/CharacterFile.h"
#include "agent/CommandSet.h"
#include "agent/StopTypes.h"
#include "agent/VoiceTable.h"

namespace agent {

// One loaded character. Callers may keep their shared pointer after unload, so the object can
// outlive its place in the host. From then on, actions and setters that go through check() throw
// ObjectMissing, while the getters still answer from the fields.
class FakeCharacter : public Character {
 public:
  // One struct serves every request kind; fields that a kind doesn't use keep their defaults.
  struct Item {
    RequestPtr request;
    ParsedSpeech speech;  // Speak
    QString raw;          // Speak text / animation
    QPoint target;        // Move
    RequestPtr awaited;   // Wait
  };

  FakeCharacter(FakeHost* host, QString id, QString file) : host_(host), id_(std::move(id)) {
    // completeBaseName drops only the last suffix, so a path ending in "a.b.acs" gives "a.b". The
    // id stands in when nothing is left.
    name_ = QFileInfo(characterFilePath(file)).completeBaseName();
    if (name_.isEmpty()) name_ = id_;
  }

  void detach() { host_ = nullptr; }
  bool attached() const { return host_ != nullptr; }
  std::deque<Item>& queue() { return queue_; }
  bool listening() const { return listening_; }
  const QStringList& spokenTexts() const { return spoken_; }
  const QStringList& playedNames() const { return played_; }
  void setPosition(int x, int y) { left_ = x; top_ = y; }

  QString id() const override { return id_; }

  RequestPtr show() override { return enqueue(RequestKind::Show, {}, agentLogLine(id_, name_, "Show")); }
  RequestPtr hide() override { return enqueue(RequestKind::Hide, {}, agentLogLine(id_, name_, "Hide")); }
  RequestPtr play(const QString& animation) override {
    // Must come first: the test below reads host_, which is null once detached.
    check();
    const Animation* a = findAnimation(animation);
    if (!a || !standardAnimationNames().contains(a->name) ||
        host_->missingAnimations_.contains(animation, Qt::CaseInsensitive))
      throw AgentError(err::UnknownAnimation, QStringLiteral("The character has no animation \"%1\"").arg(animation));
    // Noted when queued, not when run, and in the caller's spelling. A rejected animation leaves
    // no trace here or in the log.
    played_ << animation;
    auto r = enqueue(RequestKind::Play, animation, agentLogLine(id_, name_, "Play", {animation}));
    return r;
  }
  RequestPtr speak(const QString& text, const QString& audioFile) override {
    check();
    spoken_ << text;
    Item item;
    // The defaults are applied now, so a later setSpeechDefaults() doesn't change speech already
    // queued.
    item.speech = parseSpeech(text, defaults_);
    item.raw = text;
    // Built before the call below, because moving item into the parameter could empty item.speech
    // before the log line reads it.
    const QString line = agentLogLine(id_, name_, "Speak", speechLogData(item.speech, audioFile));
    return enqueue(RequestKind::Speak, text, line, std::move(item));
  }
  RequestPtr moveTo(int x, int y, int) override {
    Item item;
    item.target = QPoint(x, y);
    return enqueue(RequestKind::Move, QStringLiteral("%1,%2").arg(x).arg(y),
                   agentLogLine(id_, name_, "MoveTo", {QStringLiteral("%1,%2").arg(x).arg(y)}), std::move(item));
  }
  RequestPtr wait(const RequestPtr& other) override {
    Item item;
    // A null request is accepted; runnable() then treats the wait as already over.
    item.awaited = other;
    return enqueue(RequestKind::Wait, other ? other->characterId : QString(),
                   agentLogLine(id_, name_, "Wait", {other ? other->characterId : QString()}), std::move(item));
  }

  // A null request stops everything queued. A request that is no longer in the queue, because it
  // ran or is running, is logged but changes nothing.
  void stop(const RequestPtr& request) override {
    check();
    host_->record(agentLogLine(id_, name_, "Stop"));
    std::deque<Item> keep;
    std::vector<RequestPtr> stopped;
    for (auto& it : queue_) {
      if (!request || it.request == request) stopped.push_back(it.request);
      else keep.push_back(std::move(it));
    }
    // The shortened queue is in place before interrupt() emits, so a handler that looks at the
    // queue doesn't find the stopped requests.
    queue_ = std::move(keep);
    interrupt(stopped);
  }
  void stopAll(const QString& types) override {
    check();
    // Parsed before anything is logged or moved, so an exception from the parser would leave the
    // log and the queue as they were.
    const std::vector<RequestKind> kinds = parseStopTypes(types);
    host_->record(agentLogLine(id_, name_, "StopAll", {types}));
    std::deque<Item> keep;
    std::vector<RequestPtr> stopped;
    for (auto& it : queue_) {
      const bool hit = stopTypesCover(kinds, it.request->kind);
      if (hit) stopped.push_back(it.request);
      else keep.push_back(std::move(it));
    }
    queue_ = std::move(keep);
    interrupt(stopped);
  }

  bool listen(bool on) override {
    check();
    const bool result = host_->takeListenResult();
    // A refused call leaves the state alone in both directions: if listen(false) draws false, a
    // listening character goes on listening.
    if (result) listening_ = on;
    host_->record(agentLogLine(id_, name_, "Listen",
                               {on ? QStringLiteral("on") : QStringLiteral("off"),
                                result ? QStringLiteral("true") : QStringLiteral("false")}));
    return result;
  }

  void forgetHeard() override {
    check();
    host_->record(agentLogLine(id_, name_, "ForgetHeard"));
  }

  QString name() const override { return name_; }
  // set() logs before the field changes, so the log line carries the old name. It also throws
  // first when detached, leaving the value untouched; the other setters share this order.
  void setName(const QString& n) override { set("Name", n); name_ = n; }
  bool visible() const override { return visible_; }
  int left() const override { return left_; }
  int top() const override { return top_; }
  void setLeft(int x) override { set("Left", QString::number(x)); left_ = x; }
  void setTop(int y) override { set("Top", QString::number(y)); top_ = y; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  void setWidth(int w) override { set("Width", QString::number(w)); width_ = w; }
  void setHeight(int h) override { set("Height", QString::number(h)); height_ = h; }
  int languageId() const override { return languageId_; }
  void setLanguageId(int v) override { set("LanguageID", QString::number(v)); languageId_ = v; }
  QString ttsModeId() const override { return tts_; }
  void setTtsModeId(const QString& modeId) override {
    check();
    // A refused voice throws before set(), so it is neither stored nor logged.
    if (!voiceForMode(modeId) || host_->unavailableVoices_.contains(modeId, Qt::CaseInsensitive))
      throw AgentError(err::TtsNotInstalled, QStringLiteral("The voice %1 is not installed").arg(modeId));
    set("TTSModeID", modeId);
    tts_ = modeId;
  }
  QString srModeId() const override { return sr_; }
  void setSrModeId(const QString& modeId) override { set("SRModeID", modeId); sr_ = modeId; }
  int srStatus() const override { return host_ ? host_->srStatus_ : 0; }
  int balloonStyle() const override { return balloonStyle_; }
  void setBalloonStyle(int s) override { set("Balloon.Style", QString::number(s)); balloonStyle_ = s; }
  Commands& commands() override { return commands_; }
  const Commands& commands() const override { return commands_; }
  QStringList animationNames() const override {
    QStringList out;
    // A detached character has no host to list missing animations, so it reports the whole
    // standard set.
    for (const QString& n : standardAnimationNames())
      if (!host_ || !host_->missingAnimations_.contains(n, Qt::CaseInsensitive)) out << n;
    return out;
  }

  // Runs the front request when it can run; false when the queue is empty or
  // waits.
  bool runnable() const {
    if (queue_.empty()) return false;
    const Item& it = queue_.front();
    // Only a Wait can block, and only while its awaited request isn't done. Requests behind it are
    // held back too, since just the front is looked at.
    return it.request->kind != RequestKind::Wait || !it.awaited || it.awaited->done();
  }
  // Needs a non-empty queue; runNext() makes sure of that through runnable().
  void runFront() {
    Item it = std::move(queue_.front());
    // Taken off the queue before any signal, so stop() called from a handler can't find this
    // request and it still ends as Complete.
    queue_.pop_front();
    // A handler may unload this character, which nulls host_; the later emits go through this copy
    // instead.
    FakeHost* h = host_;
    const RequestPtr r = it.request;
    r->status = RequestStatus::InProgress;
    emit h->requestStart(r);
    switch (r->kind) {
      case RequestKind::Show:
        // Showing a visible character still starts and completes the request but emits no shown();
        // Hide mirrors this.
        if (!visible_) {
          visible_ = true;
          emit h->shown(id_, VisibilityCause::ProgramShowed);
        }
        break;
      case RequestKind::Hide:
        if (visible_) {
          visible_ = false;
          emit h->hidden(id_, VisibilityCause::ProgramHid);
        }
        break;
      case RequestKind::Move:
        left_ = it.target.x();
        top_ = it.target.y();
        break;
      case RequestKind::Speak: {
        // Decided once, so balloonShow and balloonHide stay paired even if a handler changes the
        // style or visibility. The lowest style bit enables the balloon: 15 has it, 14 doesn't.
        // Bookmarks are emitted either way.
        const bool balloon = visible_ && (balloonStyle_ & 1) && it.speech.hasWords();
        if (balloon) emit h->balloonShow(id_);
        for (int m : it.speech.marks()) emit h->bookmark(id_, m);
        if (balloon) emit h->balloonHide(id_);
        break;
      }
      case RequestKind::Play:
      case RequestKind::Wait:
        break;
    }
    r->status = RequestStatus::Complete;
    emit h->requestComplete(r);
  }

  void setSpeechDefaults(const SpeechSettings& s) override { defaults_ = s; }
  SpeechSettings speechDefaults() const override { return defaults_; }

 private:
  void check() const {
    if (!host_) throw AgentError(err::ObjectMissing, QStringLiteral("The character %1 is not loaded").arg(id_));
  }
  void set(const char* property, const QString& value) {
    check();
    host_->record(agentLogLine(id_, name_, QStringLiteral("Set"), {QString::fromLatin1(property), value}));
  }
  // The common path for every request. Ids come from the host rather than the character, which
  // lets runNext() order requests across characters.
  RequestPtr enqueue(RequestKind kind, const QString& detail, const QString& logLine, Item item = {}) {
    check();
    auto r = std::make_shared<Request>();
    r->id = host_->nextRequestId();
    r->characterId = id_;
    r->kind = kind;
    r->detail = detail;
    item.request = r;
    queue_.push_back(std::move(item));
    host_->record(logLine);
    return r;
  }
  // Ends requests that were still queued, so listeners get requestComplete for them without a
  // requestStart before it.
  void interrupt(const std::vector<RequestPtr>& stopped) {
    for (const auto& r : stopped) {
      r->status = RequestStatus::Interrupted;
      emit host_->requestComplete(r);
    }
  }

  // Not owned; null once the character is unloaded or the host destroyed.
  FakeHost* host_;
  QString id_;
  QString name_;
  std::deque<Item> queue_;
  QStringList spoken_, played_;
  bool visible_ = false;
  bool listening_ = false;
  int left_ = 0, top_ = 0, width_ = 128, height_ = 128;
  int languageId_ = 1033;
  QString tts_ = QStringLiteral("{CA141FD0-AC7F-11D1-97A3-006008273000}");
  QString sr_ = QStringLiteral("{C2D3F1A0-5C1A-4E5B-9A3E-6B1E2F0A7D10}");
  int balloonStyle_ = 15;
  CommandSet commands_;
  SpeechSettings defaults_;
};

FakeHost::FakeHost(QObject* parent) : Host(parent) {}

FakeHost::~FakeHost() {
  // Characters still held by callers would otherwise keep a dangling host pointer.
  for (auto& [id, c] : characters_) c->detach();
}

CharacterPtr FakeHost::load(const QString& id, const QString& file) {
  if (failNextLoad_ != 0) {
    const int32_t n = failNextLoad_;
    // Cleared before the throw, so the failure hits one load only.
    failNextLoad_ = 0;
    throw AgentError(n, QStringLiteral("Loading %1 failed").arg(file));
  }
  // Checked before the id, so a failing file under an id already in use reports the file's error.
  checkCharacterFile(file);
  if (characters_.count(id))
    throw AgentError(err::AlreadyLoaded, QStringLiteral("A character %1 is already loaded").arg(id));
  auto c = std::make_shared<FakeCharacter>(this, id, file);
  characters_[id] = c;
  record(agentLogLine(id, c->name(), QStringLiteral("Load"), {file}));
  return c;
}

void FakeHost::checkCharacterFile(const QString& file) const {
  const auto it = failingFiles_.find(file);
  if (it != failingFiles_.end()) throw AgentError(it->second, QStringLiteral("%1 is not a character file").arg(file));
}

CharacterPtr FakeHost::character(const QString& id) const {
  auto it = characters_.find(id);
  return it == characters_.end() ? nullptr : it->second;
}

void FakeHost::unload(const QString& id) {
  auto it = characters_.find(id);
  if (it == characters_.end()) return;
  record(agentLogLine(id, it->second->name(), QStringLiteral("Unload")));
  // Marked Interrupted without a requestComplete signal, unlike stop().
  for (auto& item : it->second->queue()) item.request->status = RequestStatus::Interrupted;
  it->second->queue().clear();
  it->second->detach();
  characters_.erase(it);
}

QStringList FakeHost::characterIds() const {
  QStringList out;
  for (const auto& [id, c] : characters_) out << id;
  return out;
}

QStringList FakeHost::spoken(const QString& id) const {
  QStringList out;
  // Grouped by character, not by the time of speaking. An empty id takes in all loaded characters;
  // the texts of an unloaded one are gone.
  for (const auto& [cid, c] : characters_)
    if (id.isEmpty() || cid == id) out << c->spokenTexts();
  return out;
}

QStringList FakeHost::played(const QString& id) const {
  QStringList out;
  for (const auto& [cid, c] : characters_)
    if (id.isEmpty() || cid == id) out << c->playedNames();
  return out;
}

// Counts waiting requests only; one that is running has already left its queue.
int FakeHost::pendingRequests(const QString& id) const {
  int n = 0;
  for (const auto& [cid, c] : characters_)
    if (id.isEmpty() || cid == id) n += static_cast<int>(c->queue().size());
  return n;
}

bool FakeHost::listening(const QString& id) const {
  auto it = characters_.find(id);
  return it != characters_.end() && it->second->listening();
}

bool FakeHost::runNext() {
  // Shared ownership keeps the character alive through runFront() even if a handler unloads it.
  std::shared_ptr<FakeCharacter> best;
  for (const auto& [id, c] : characters_) {
    if (!c->runnable()) continue;
    // With fronts 3 and 2, request 2 runs first. If 3 is a Wait on 2, it is passed over now and
    // considered again at the next call.
    if (!best || c->queue().front().request->id < best->queue().front().request->id) best = c;
  }
  // False means that nothing can move: the queues are empty, or each front is a Wait still
  // pending.
  if (!best) return false;
  best->runFront();
  return true;
}

// Also runs what handlers add along the way. Waits that nothing can release stay queued, so
// characters waiting on each other end the loop rather than hang it.
void FakeHost::runQueue() {
  while (runNext()) {
  }
}

bool FakeHost::raiseCommand(const QString& id, const QString& name, const QString& heard, int confidence,
                            bool force) {
  auto c = character(id);
  // Without force, the character must be loaded and the command present and enabled; otherwise
  // nothing is logged or emitted. With force, even an unknown id goes through, logged with an
  // empty name.
  if (!force) {
    if (!c) return false;
    const auto cmd = c->commands().item(name);
    if (!cmd || !cmd->enabled) return false;
  }
  record(agentLogLine(id, c ? c->name() : QString(), QStringLiteral("Command"), {name}));
  emit command(UserInput{id, name, heard, confidence});
  return true;
}

void FakeHost::raiseListenDecided(const QString& id) { emit listenDecided(id); }

void FakeHost::raiseDblClick(const QString& id) {
  auto c = character(id);
  // An id that isn't loaded still emits, at position 0, 0.
  emit dblClick(id, 1, 0, c ? c->left() : 0, c ? c->top() : 0);
}

void FakeHost::raiseDragComplete(const QString& id, int left, int top) {
  auto it = characters_.find(id);
  // Set directly instead of through setLeft() and setTop(), so no property change is logged, and
  // before the signal, so handlers read the new position.
  if (it != characters_.end()) it->second->setPosition(left, top);
  emit dragComplete(id, 1, 0, left, top);
}

void FakeHost::raiseIdleStart(const QString& id) { emit idleStart(id); }

void FakeHost::pushListenResults(std::initializer_list<bool> results) {
  for (bool r : results) listenResults_.push_back(r);
}

// Results are used up in the order pushed, across all characters: after {true, false}, the first
// listen() gets true, the second false and later ones defaultListen_.
bool FakeHost::takeListenResult() {
  if (listenResults_.empty()) return defaultListen_;
  const bool r = listenResults_.front();
  listenResults_.pop_front();
  return r;
}

}  // namespace agent
