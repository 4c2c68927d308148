// The real host with the real recogniser. Kept apart so that programs and
// tests that build a RealHost with their own recogniser do not link the
// speech recognition engine.
#include "agent/RealHost.h"

namespace agent {

std::unique_ptr<Host> Host::createReal(QObject* parent) {
  RealHost::Options options;
  options.recognizerFactory = [] { return Recognizer::createReal(); };
  return std::make_unique<RealHost>(std::move(options), parent);
}

}  // namespace agent
