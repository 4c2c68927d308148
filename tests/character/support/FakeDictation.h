#pragma once
// A dictation recogniser double: the test says what it "heard" (hear()),
// and sees every start, stop and word taught. Installed for new dictation
// windows with DictationListener::setFactory (FakeDictationGuard).
#include <QPointer>

#include "agent/DictationRecognizer.h"
#include "character/DictationListener.h"

namespace dictationtest {

class FakeDictation : public agent::DictationRecognizer {
 public:
  bool startOk = true;
  QString why = QStringLiteral("no speech model in /nowhere");
  int starts = 0;
  int stops = 0;
  agent::LexiconWords taught;

  bool start() override {
    ++starts;
    if (!startOk) return false;
    running_ = true;
    return true;
  }
  void stop() override {
    if (running_) ++stops;
    running_ = false;
  }
  bool running() const override { return running_; }
  QString errorText() const override { return why; }
  bool addWords(const agent::LexiconWords& words, QString*) override {
    taught.insert(taught.end(), words.begin(), words.end());
    return true;
  }
  // One recognised phrase (only while running, like the real one).
  void hear(const QString& text) {
    if (running_) emit recognized(text);
  }
  void loseInput(const QString& reason) {
    running_ = false;
    emit failed(reason);
  }

 private:
  bool running_ = false;
};

// Makes every new dictation window use a FakeDictation; current() is the
// last one made (null once its window is gone), made() how many were made
// (a new one may live where a freed one did: compare counts, not addresses).
class FakeDictationGuard {
 public:
  explicit FakeDictationGuard(bool startOk = true) {
    character::DictationListener::setFactory([this, startOk] {
      auto r = std::make_unique<FakeDictation>();
      r->startOk = startOk;
      current_ = r.get();
      ++made_;
      return r;
    });
  }
  ~FakeDictationGuard() { character::DictationListener::setFactory(nullptr); }
  FakeDictation* current() const { return current_.data(); }
  int made() const { return made_; }

 private:
  QPointer<FakeDictation> current_;
  int made_ = 0;
};

}  // namespace dictationtest
