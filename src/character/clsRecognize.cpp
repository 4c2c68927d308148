// The dictation window's recogniser: free speech to text, one event per phrase.
#include "character/clsRecognize.h"

#include "agent/Lexicon.h"
#include "core/HuntERR31.h"
#include "platform/SystemInfo.h"

namespace character {
namespace {

// The static is created inside the function, so it exists by the first call whatever the order in
// which other files set up their globals. It stays empty until setFactory() fills it.
clsRecognize::Factory& factory() {
  static clsRecognize::Factory f;
  return f;
}

}  // namespace

void clsRecognize::setFactory(Factory f) { factory() = std::move(f); }

clsRecognize::clsRecognize(QObject* parent) : QObject(parent) {}

clsRecognize::~clsRecognize() { StopRecognition(); }

void clsRecognize::StartRecognition() {
  // Built at the first start and then kept, so the two signals are connected once and a restart
  // after StopRecognition() reuses the same object. A factory set later has no effect on it.
  if (!recognizer_) {
    if (factory()) {
      recognizer_ = factory()();
    } else {
      agent::DictationOptions o;
      o.userDictionary = agent::Lexicon::userDictionaryPath(platform::programFolder());
      recognizer_ = agent::DictationRecognizer::createReal(o);
    }
    if (!recognizer_) core::raise(429, QStringLiteral("ActiveX component can't create object: no dictation recogniser"));
    connect(recognizer_.get(), &agent::DictationRecognizer::recognized, this, &clsRecognize::SpeakRecognized);
    connect(recognizer_.get(), &agent::DictationRecognizer::failed, this, &clsRecognize::RecognitionFailed);
  }
  if (!recognizer_->start())
    core::raise(429, QStringLiteral("ActiveX component can't create object: the dictation recogniser cannot start: %1")
                         .arg(recognizer_->errorText()));
}

void clsRecognize::StopRecognition() {
  // The destructor calls this, and an exception leaving a destructor would end the program, so
  // whatever stop() throws is dropped.
  try {
    if (recognizer_) recognizer_->stop();
  } catch (...) {
  }
}

bool clsRecognize::recognising() const { return recognizer_ && recognizer_->running(); }

void clsRecognize::addWords(const agent::LexiconWords& words) {
  // Words given before the first StartRecognition() are dropped, not kept for later.
  if (!recognizer_) return;
  QString ignored;
  recognizer_->addWords(words, &ignored);
}

}  // namespace character
