// The real host with the real recogniser and the push-to-talk key. Kept
// apart so that programs and tests that build a RealHost with their own
// recogniser do not link the speech recognition engine.
#include "agent/HotKey.h"
#include "platform/EventGuard.h"
#include "agent/RealHost.h"
#include "agent/UserDictionary.h"

namespace agent {

std::unique_ptr<Host> Host::createReal(QObject* parent) {
  RealHost::Options options;
  // The recogniser is made when listening is first needed, with the user's
  // tuning as the host holds it then.
  auto made = std::make_shared<RealHost*>(nullptr);
  options.recognizerFactory = [made] {
    RecognizerOptions o;
    o.userDictionary = UserDictionary::userPath();
    if (*made) {
      const RecognitionTuning t = (*made)->recognitionTuning();
      o.minConfidence = t.minConfidence;
      o.endSilenceMs = t.endSilenceMs;
      o.sessionTimeoutMs = t.sessionTimeoutMs;
    }
    return Recognizer::createReal(o);
  };
  auto host = std::make_unique<RealHost>(std::move(options), parent);
  *made = host.get();
  // Scroll Lock, grabbed on the X11 desktop: held, the character listens.
  auto* key = new HotKey(host.get());
  host->setHotKey(key->name());
  RealHost* h = host.get();
  QObject::connect(key, &HotKey::pressed, h,
                   platform::guardedSlot(QStringLiteral("agent.HotKey.pressed"), [h] { h->setPushToTalk(true); }));
  QObject::connect(key, &HotKey::released, h,
                   platform::guardedSlot(QStringLiteral("agent.HotKey.released"), [h] { h->setPushToTalk(false); }));
  return host;
}

}  // namespace agent
