#pragma once
// "System Information" of the about boxes: starts the program the user has
// chosen to show what this computer is made of. A Linux desktop has no fixed
// program for that, so it is a setting: "config.ini" [Main] SystemInfo in the
// program folder, a program name (looked up on PATH) or a full path, with
// arguments after it when needed ("gnome-control-center about"). Where none
// is set, or the program named is not there, the user is told that system
// information is unavailable.
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

inline const QString kSystemInfoUnavailable = QStringLiteral("System Information Is Unavailable At This Time");

// The settings key, in "config.ini" [Main].
inline const QString kSystemInfoKey = QStringLiteral("SystemInfo");

struct SystemInfoProgram {
  QString program;  // the full path found
  QStringList arguments;
};

// The configured program, found: nothing when the setting is missing or
// empty, or names no executable file.
std::optional<SystemInfoProgram> findSystemInfoProgram();

enum class SysInfoOutcome { Started, Unavailable, StartFailed };
struct SysInfoResult {
  SysInfoOutcome outcome = SysInfoOutcome::Unavailable;
  QString error;  // why the start failed (StartFailed)
};

// Finds and starts the program through the launcher. When none is found the
// message "System Information Is Unavailable At This Time" is shown (OK
// only, titled `title`); a program found that does not start is returned as
// StartFailed, for the caller to report in its own way.
SysInfoResult StartSysInfo(const QString& title);

}  // namespace platform
