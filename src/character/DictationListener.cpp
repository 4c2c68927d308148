// The dictation window's recogniser: free speech to text, one event per phrase.
#include "character/DictationListener.h"

#include "agent/Lexicon.h"
#include "core/ErrorTrail.h"
#include "platform/SystemInfo.h"

namespace character {
namespace {

DictationListener::Factory& factory() {
  static DictationListener::Factory f;
  return f;
}

}  // namespace

void DictationListener::setFactory(Factory f) { factory() = std::move(f); }

DictationListener::DictationListener(QObject* parent) : QObject(parent) {}

DictationListener::~DictationListener() { stopRecognition(); }

void DictationListener::startRecognition() {
  if (!recognizer_) {
    if (factory()) {
      recognizer_ = factory()();
    } else {
      agent::DictationOptions o;
      o.userDictionary = agent::Lexicon::userDictionaryPath(platform::programFolder());
      recognizer_ = agent::DictationRecognizer::createReal(o);
    }
    if (!recognizer_) core::raise(429, QStringLiteral("ActiveX component can't create object: no dictation recogniser"));
    connect(recognizer_.get(), &agent::DictationRecognizer::recognized, this, &DictationListener::phraseRecognized);
    connect(recognizer_.get(), &agent::DictationRecognizer::failed, this, &DictationListener::recognitionFailed);
  }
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
  if (!recognizer_) return;
  QString ignored;
  recognizer_->addWords(words, &ignored);
}

}  // namespace character
