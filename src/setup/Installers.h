#pragma once
// The component installers the post-installer runs, in order, from the
// program folder's "install" folder ("speechprofile.exe" is the program
// install/speechprofile there).
#include <QString>
#include <QStringList>
#include <array>

namespace setup {

struct ComponentInstaller {
  const char* file;         // the name the product ships it under
  QStringList arguments;
  bool testBeforeRunning;   // false: started first, tested afterwards
  const char* missing;      // the message when it is missing
};

const std::array<ComponentInstaller, 9>& componentInstallers();

// The program an installer name stands for: install/<name without ".exe">.
QString installerPath(const QString& file);

}  // namespace setup
