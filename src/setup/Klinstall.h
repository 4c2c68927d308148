#pragma once
// The program klinstall: completes the installation on first use (the
// component installers, then "install.dat"), asks for and carries out the
// uninstall ("/uninstall"), or opens the product's home page ("/homepage").
#include <QString>
#include <optional>

namespace setup {

// The post-installer's title, which its message boxes carry.
inline const QString kInstallerTitle = QStringLiteral("Kelmora Speech Installer");

// Runs klinstall for the whole argument text. The exit code when the program
// ends now; nothing when the event loop is to run (the uninstall window).
std::optional<int> klinstallMain(const QString& argumentText);

// Closes and releases every window of the program, then ends the event loop.
void ForceQuit();

}  // namespace setup
