// Starting the system-information program the user has set.
#include "platform/SysInfoLauncher.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace platform {

// Reads the setting afresh on each call, so a changed "config.ini" counts at the next start. The
// first word is the program and the words left over are its arguments: "/opt/my tool/info" in
// double quotes followed by --all gives that path and one argument.
std::optional<SystemInfoProgram> findSystemInfoProgram() {
  const std::optional<QString> setting =
      IniFile(programFile(QStringLiteral("config.ini"))).value(QStringLiteral("Main"), kSystemInfoKey);
  if (!setting) return std::nullopt;
  // Split like a command line, without a shell: quotes keep blanks in a name.
  QStringList words = QProcess::splitCommand(setting->trimmed());
  if (words.isEmpty()) return std::nullopt;
  const QString name = words.takeFirst();
  QString found;
  // A name with a slash is taken as a path, a relative one from the current directory, and is not
  // looked up on PATH.
  if (name.contains(u'/')) {
    const QFileInfo file(name);
    if (file.isFile() && file.isExecutable()) found = file.absoluteFilePath();
  } else {
    found = QStandardPaths::findExecutable(name);
  }
  if (found.isEmpty()) return std::nullopt;
  return SystemInfoProgram{found, words};
}

SysInfoResult StartSysInfo(const QString& title) {
  const std::optional<SystemInfoProgram> p = findSystemInfoProgram();
  if (!p) {
    service<Dialogs>().message(kSystemInfoUnavailable, title, Buttons::Ok, Icon::None);
    return {SysInfoOutcome::Unavailable, {}};
  }
  // From here on no message is shown: a failed start goes back to the caller with the launcher's
  // error text.
  const LaunchResult r = service<Launcher>().startProgram(p->program, p->arguments);
  if (!r) return {SysInfoOutcome::StartFailed, r.error};
  return {SysInfoOutcome::Started, {}};
}

}  // namespace platform
