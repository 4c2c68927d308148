/*
 * Passes three text operations on to the platform's Registry service and swallows every exception,
 * so callers cannot tell a missing value from a failed read, and a failed write or delete goes
 * unreported.
 */
#include "core/RegistryText.h"

#include "platform/Registry.h"
#include "platform/Service.h"

namespace core::RegistryText {

void DeleteRegValue(std::uint32_t hKey, const QString& SubKey, const QString& ValueName) {
  try {
    platform::service<platform::Registry>().remove(hKey, SubKey, ValueName);
  } catch (...) {
  }
}

QString GetRegString(std::uint32_t hKey, const QString& SubKey, const QString& ValueName) {
  try {
    const std::optional<QString> v = platform::service<platform::Registry>().get(hKey, SubKey, ValueName);
    if (!v) return {};
    // Text after an embedded zero is cut off: "ab", zero, "cd" reads as "ab".
    const qsizetype zero = v->indexOf(QChar(0));
    return zero < 0 ? *v : v->left(zero);
  } catch (...) {
    return {};
  }
}

void SaveRegString(std::uint32_t hKey, const QString& SubKey, const QString& ValueName, const QString& Data) {
  try {
    platform::service<platform::Registry>().set(hKey, SubKey, ValueName, Data);
  } catch (...) {
  }
}

}  // namespace core::RegistryText
