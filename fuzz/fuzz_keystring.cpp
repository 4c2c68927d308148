// Key strings: any text through the PushKeys notation against the recording
// injector (no X server). Every modifier pressed must be released again.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/modPushKeys.h"
#include "platform/KeyInjector.h"
#include "platform/Service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString keys = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // "{SLEEP n}" really waits; it is no parsing work.
  if (keys.contains(QStringLiteral("SLEEP"), Qt::CaseInsensitive)) return 0;
  auto kb = std::make_shared<platform::RecordingKeyInjector>();
  platform::ScopedService<platform::KeyInjector> guard(kb);
  try {
    core::PushKeys(keys);
  } catch (...) {
    // A bad key string is reported to the caller: fine.
  }
  if (kb->anyHeld()) __builtin_trap();
  return 0;
}
