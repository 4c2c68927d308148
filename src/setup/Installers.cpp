/*
 * Checks the components one at a time by running small programs from the "install" folder. The
 * table gives each check's name and arguments, installerPath() turns the name into a path, and
 * missingComponent() runs it and turns a failed check into a message.
 */
#include "setup/Installers.h"

#include <QFileInfo>
#include <QProcess>

#include "platform/SystemInfo.h"

namespace setup {

const std::array<ComponentInstaller, 9>& componentInstallers() {
  static const std::array<ComponentInstaller, 9> table{{
      {"speechprofile.exe", {}},
      {"MSagent.exe", {QStringLiteral("/Q:A")}},
      {"actcnc.exe", {}},
      {"spchapi.exe", {}},
      {"tv_enua.exe", {}},
      {"spchcpl.exe", {}},
      {"Genie.exe", {}},
      {"Merlin.exe", {}},
      {"Peedy.exe", {}},
  }};
  return table;
}

QString installerPath(const QString& file) {
  QString base = file;
  // "MSagent.exe" becomes install/MSagent; a name without the ending is used as it is.
  if (base.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) base.chop(4);
  return platform::programFile(QStringLiteral("install/") + base);
}

std::optional<QString> missingComponent(const ComponentInstaller& c) {
  const QString path = installerPath(QString::fromLatin1(c.file));
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QProcess check;
  check.setProgram(path);
  check.setArguments(c.arguments);
  // Input and normal output go to the null device; only the error output is kept, as it may hold
  // the message for the user.
  check.setStandardInputFile(QProcess::nullDevice());
  check.setStandardOutputFile(QProcess::nullDevice());
  check.start();
  if (!check.waitForStarted(10000)) return std::nullopt;  // a check that cannot run tells nothing
  check.waitForFinished(60000);
  if (check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0) return std::nullopt;
  const QString said = QString::fromLocal8Bit(check.readAllStandardError()).trimmed();
  if (!said.isEmpty()) return said;
  QString name = QString::fromLatin1(c.file);
  // Cuts four characters without a test, so a name in the table has to end in ".exe".
  name.chop(4);
  return QStringLiteral("A component kelmori needs is missing (%1). Install the Debian package kelmori again.").arg(name);
}

}  // namespace setup
