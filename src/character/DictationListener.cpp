// The dictation window's recogniser: free speech to text, one event per phrase.
#include "character/DictationListener.h"

#include "agent/UserDictionary.h"
#include "character/DictationOptionsDialog.h"
#include "core/AppState.h"
#include "core/ErrorTrail.h"
#include "platform/SystemInfo.h"

namespace character {
namespace {

// Being local to the function, the factory exists from its first use, whatever the order in which
// static objects are set up. While it is empty, startRecognition() makes the real recogniser.
DictationListener::Factory& factory() {
  static DictationListener::Factory f;
  return f;
}

}  // namespace

void DictationListener::setFactory(Factory f) { factory() = std::move(f); }

DictationListener::DictationListener(QObject* parent) : QObject(parent) {}

// Relies on stopRecognition() swallowing exceptions, since one that left a destructor would end
// the program.
DictationListener::~DictationListener() { stopRecognition(); }

void DictationListener::startRecognition() {
  // Read afresh at each start, so a pause changed from 500 to 800 while stopped replaces the
  // recogniser below.
  const DictationSpeechOptions user = readDictationSpeechOptions(core::appState().SettingsPath);
  agent::DictationOptions wanted;
  wanted.endSilenceMs = user.pauseMs;
  if (user.useUserWords) wanted.userDictionary = agent::UserDictionary::userPath();
  // Options changed since this recogniser was made: the next session uses
  // a new one (a running session goes on as it is).
  if (recognizer_ && !recognizer_->running() &&
      (wanted.endSilenceMs != inUse_.endSilenceMs || wanted.userDictionary != inUse_.userDictionary)) {
    // Cut off first, so that nothing the old recogniser emits while being destroyed reaches this
    // object.
    disconnect(recognizer_.get(), nullptr, this, nullptr);
    recognizer_.reset();
  }
  if (!recognizer_) {
    // Recorded even when a factory, which takes no options, makes the recogniser: the comparison
    // above needs them at the next start.
    inUse_ = wanted;
    recognizer_ = factory() ? factory()() : agent::DictationRecognizer::createReal(wanted);
    if (!recognizer_) core::raise(429, QStringLiteral("ActiveX component can't create object: no dictation recogniser"));
    connect(recognizer_.get(), &agent::DictationRecognizer::recognized, this, &DictationListener::phraseRecognized);
    connect(recognizer_.get(), &agent::DictationRecognizer::failed, this, &DictationListener::recognitionFailed);
  }
  // After a failed start the recogniser is kept, and the next call tries it again unless the
  // options have changed.
  if (!recognizer_->start())
    core::raise(429, QStringLiteral("ActiveX component can't create object: the dictation recogniser cannot start: %1")
                         .arg(recognizer_->errorText()));
}

void DictationListener::stopRecognition() {
  try {
    if (recognizer_) recognizer_->stop();
  } catch (...) {
  }
}

bool DictationListener::recognising() const { return recognizer_ && recognizer_->running(); }

void DictationListener::addWords(const agent::LexiconWords& words) {
  // Without a recogniser there is nothing to update; one made later is given the dictionary's path
  // if that option is on.
  if (!recognizer_) return;
  QString ignored;
  recognizer_->addWords(words, &ignored);
}

}  // namespace character
