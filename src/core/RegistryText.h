#pragma once
// The registry helpers: text values only. They never raise an error: a value
// that cannot be read reads as an empty text, a write that fails changes
// nothing.
#include <QString>
#include <cstdint>

namespace core::RegistryText {

void DeleteRegValue(std::uint32_t hKey, const QString& SubKey, const QString& ValueName);
// The value's text up to its first zero character; empty when missing.
QString GetRegString(std::uint32_t hKey, const QString& SubKey, const QString& ValueName);
// Writes the value, creating the key path.
void SaveRegString(std::uint32_t hKey, const QString& SubKey, const QString& ValueName, const QString& Data);

}  // namespace core::RegistryText
