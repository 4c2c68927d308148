#pragma once
// Helpers for the post-installer's tests: stub component installers that note
// their run, and the real programs started with a private program folder.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "TestHelpers.h"

namespace klinstall_test {

inline const QStringList kInstallerNames = {"speechprofile", "MSagent", "actcnc",  "spchapi", "tv_enua",
                                            "spchcpl",       "Genie",   "Merlin", "Peedy"};

// A stub installer that appends its name and arguments to installers.log in
// the program folder.
inline void writeStubInstaller(const QString& programFolder, const QString& name) {
  const QString path = programFolder + "/install/" + name;
  testing_support::writeAll(path, "#!/bin/sh\nprintf '%s %s\\n' \"$(basename \"$0\")\" \"$*\" >> \"$(dirname \"$0\")/../installers.log\"\n");
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

inline QStringList installerRuns(const QString& programFolder) {
  return QString::fromUtf8(testing_support::readAll(programFolder + "/installers.log")).split(u'\n', Qt::SkipEmptyParts);
}

inline QStringList expectedRuns() {
  QStringList runs;
  for (const QString& n : kInstallerNames) runs << (n == "MSagent" ? n + " /Q:A" : n + " ");
  return runs;
}

// The environment of a real program run: the program folder, private XDG
// and runtime folders, offscreen windows.
inline QProcessEnvironment programEnvironment(const QString& home, const QString& xdg, const QString& runtime) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KELMORI_HOME", home);
  env.insert("XDG_CONFIG_HOME", xdg + "/config");
  env.insert("XDG_DATA_HOME", xdg + "/data");
  env.insert("XDG_RUNTIME_DIR", runtime);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("KELMORI_LAUNCH_LOG", home + "/launch.log");
  env.remove("DBUS_SESSION_BUS_ADDRESS");
  env.insert("BROWSER", "/bin/true");
  return env;
}

}  // namespace klinstall_test
