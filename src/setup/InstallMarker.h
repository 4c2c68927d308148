#pragma once
// "install.dat" in the program folder: one line, the login name of the user
// who completed the installation ("DEFAULT" for an empty name). kelmori
// starts the post-installer while it is missing.
#include <QString>
#include <optional>

namespace setup {

QString installMarkerPath();

// The login name as the installer records it: "DEFAULT" when empty.
QString installingUserName();

// Writes the marker in one step (temporary file, fsync, rename): the name and
// CR LF. Empty on success, otherwise why it failed.
QString writeInstallMarker(const QString& name);

// The recorded name (the first line, without its line end); nothing when the
// file is missing. Throws core::TrailError 75 when it exists but cannot be read
// or is a link.
std::optional<QString> readInstallMarker();

}  // namespace setup
