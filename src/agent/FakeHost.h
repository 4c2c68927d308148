#pragma once
// A character host for tests. Nothing is drawn or spoken: every call is
// logged, requests wait in their queues until the test runs them, and the test
// raises the user's events (commands, double clicks, drags) itself.
//
//   agent::FakeHost host;
//   auto c = host.load("character", "Peedy.acs");   // any path loads
//   window.doSomething();                           // queues requests
//   host.runQueue();                                // runs them, raising events
//   EXPECT_THAT(host.log(), Contains(HasSubstr("Speak\tHello")));
//   host.raiseCommand("character", "hello");
//
// runQueue()/runNext() raise the events directly (the test's call is never the
// call that queued the request). The log lines are those of the real host's
// request log (AgentLog.h), plus the calls that are no requests
// ("Stop", "StopAll", "Listen", "ForgetHeard", property writes as
// "Set <property> <value>").
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "agent/Host.h"
#include "agent/SpeechText.h"

namespace agent {

class FakeCharacter;

class FakeHost : public Host {
  Q_OBJECT
 public:
  explicit FakeHost(QObject* parent = nullptr);
  ~FakeHost() override;

  CharacterPtr load(const QString& id, const QString& file) override;
  void checkCharacterFile(const QString& file) const override;
  CharacterPtr character(const QString& id) const override;
  void unload(const QString& id) override;
  QStringList characterIds() const override;
  QString hotKey() const override { return hotKey_; }
  void setHotKey(const QString& name) override { hotKey_ = name; }
  void setRecognitionTuning(const RecognitionTuning& tuning) override { tuning_ = tuning; }
  RecognitionTuning recognitionTuning() const override { return tuning_; }
  bool connected() const override { return connected_; }
  void setConnected(bool on) override { connected_ = on; }

  // --- What the code under test did ---
  QStringList log() const { return log_; }
  void clearLog() { log_.clear(); }
  // The speech texts queued (as given, tags included), for one character or all.
  QStringList spoken(const QString& id = {}) const;
  // The animations queued.
  QStringList played(const QString& id = {}) const;
  int pendingRequests(const QString& id = {}) const;
  bool listening(const QString& id) const;

  // --- Running the queues ---
  // Runs every queued request (also those queued by event handlers meanwhile),
  // in the order they were queued; a Wait holds its character until the
  // awaited request is done.
  void runQueue();
  // Runs the oldest runnable request; false when there is none.
  bool runNext();

  // --- Events the user causes ---
  // Raises Command when the character has an enabled command of that name
  // (or always, with force).
  bool raiseCommand(const QString& id, const QString& name, const QString& heard = {}, int confidence = 100,
                    bool force = false);
  // The character's listening session ended with a decision.
  void raiseListenDecided(const QString& id);
  void raiseDblClick(const QString& id);
  void raiseDragComplete(const QString& id, int left, int top);
  void raiseIdleStart(const QString& id);

  // --- Scripting ---
  // Results of the next listen() calls, in order; when none is left,
  // defaultListenResult() answers.
  void pushListenResults(std::initializer_list<bool> results);
  void setDefaultListenResult(bool result) { defaultListen_ = result; }
  bool defaultListenResult() const { return defaultListen_; }
  void setSrStatus(int status) { srStatus_ = status; }
  int srStatus() const { return srStatus_; }
  // Animations every character loaded afterwards lacks.
  void setMissingAnimations(const QStringList& names) { missingAnimations_ = names; }
  // Engine mode identifiers that raise TtsNotInstalled (besides those not in
  // the voice table).
  void setUnavailableVoices(const QStringList& modeIds) { unavailableVoices_ = modeIds; }
  // The next load() throws this error number.
  void failNextLoad(int32_t number) { failNextLoad_ = number; }
  // Loading or checking this file (as given) always throws this error number.
  void failLoadOf(const QString& file, int32_t number) { failingFiles_[file] = number; }

 private:
  friend class FakeCharacter;
  void record(const QString& line) { log_ << line; }
  int nextRequestId() { return ++requestCounter_; }
  bool takeListenResult();

  std::map<QString, std::shared_ptr<FakeCharacter>> characters_;
  QStringList log_;
  QString hotKey_ = QStringLiteral("Scroll Lock");
  bool connected_ = true;
  RecognitionTuning tuning_;
  std::deque<bool> listenResults_;
  bool defaultListen_ = true;
  int srStatus_ = 0;
  QStringList missingAnimations_;
  QStringList unavailableVoices_;
  int32_t failNextLoad_ = 0;
  std::map<QString, int32_t> failingFiles_;
  int requestCounter_ = 0;
};

}  // namespace agent
