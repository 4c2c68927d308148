#pragma once
// The components kelmori needs, each with its check in the program folder's
// "install" folder: on Linux the Debian package's dependencies bring the
// components, so the post-installer only checks them, quietly, and tells
// the user of one that is really missing, naming the Debian package that
// brings it (the check's own message).
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace setup {

struct ComponentInstaller {
  const char* file;  // the check's name in the "install" folder
  QStringList arguments;
};

const std::array<ComponentInstaller, 9>& componentInstallers();

// The program a component's name stands for: install/<name without ".exe">.
QString installerPath(const QString& file);

// Runs one component's check (a missing check says nothing). The message for
// the user when the component is missing: the check's own words (they name
// the Debian package to install), or a plain one when it gave none.
std::optional<QString> missingComponent(const ComponentInstaller& c);

}  // namespace setup
