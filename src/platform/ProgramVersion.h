#pragma once
// The version the programs show the user: "Version " and the major, minor and
// revision numbers joined by "." ("Version 1.4.9").
#include <QString>

namespace platform {

inline QString versionText(int major, int minor, int revision) {
  return QStringLiteral("Version %1.%2.%3").arg(major).arg(minor).arg(revision);
}

// This build's version.
inline QString versionText() {
  return versionText(KELMORI_VERSION_MAJOR, KELMORI_VERSION_MINOR, KELMORI_VERSION_REVISION);
}

}  // namespace platform
