#include "setup/Installers.h"

#include "platform/SystemInfo.h"

namespace setup {

const std::array<ComponentInstaller, 9>& componentInstallers() {
  static const std::array<ComponentInstaller, 9> table{{
      {"speechprofile.exe", {}, false, "Missing speechprofile.exe"},
      {"MSagent.exe", {QStringLiteral("/Q:A")}, true, "Missing MSagent.exe"},
      {"actcnc.exe", {}, true, "Missing actcnc.exe"},
      {"spchapi.exe", {}, true, "Missing File: spchapi.exe"},
      {"tv_enua.exe", {}, true, "Missing File: tv_enua.exe"},
      {"spchcpl.exe", {}, true, "Missing File: spchcpl.exe"},
      {"Genie.exe", {}, true, "Missing File: Genie.exe"},
      {"Merlin.exe", {}, true, "Missing File: Merlin.exe"},
      {"Peedy.exe", {}, true, "Missing File: Peedy.exe"},
  }};
  return table;
}

QString installerPath(const QString& file) {
  QString base = file;
  if (base.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) base.chop(4);
  return platform::programFile(QStringLiteral("install/") + base);
}

}  // namespace setup
