#pragma once
// What kelmori registers for a user on the desktop and in its registry file,
// and their removal by the uninstaller. Only these registrations go: the
// user's settings, per-user files, scripts and mouse recordings stay. Files
// are removed one by one by their own names (a link is removed as a link,
// never followed); no folder is ever removed.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace setup {

// Empty when folder may be treated as kelmori's program folder; otherwise why
// not: the root, the user's home folder, or a folder without "kelmori.ini".
QString programFolderRefusal(const QString& folder);

// Deletes a registry key and everything below it; a missing key is passed over.
void DeleteKey(std::uint32_t Hkey, const QString& strKey);

// The registry keys the uninstaller deletes, in order.
struct RegistryKeyRef {
  std::uint32_t root;
  QString key;
};
const std::vector<RegistryKeyRef>& registeredKeys();

// The desktop files kelmori writes for the user (autostart entry, the file
// manager's "Add To Zedod Ovudedudo" actions, the cartoon file type).
QStringList userDesktopFiles();

// Removes the registry keys and values and the desktop files, takes
// kelmori's action out of the file managers' shared files (Thunar's
// uca.xml), and drops kelmori's entries from the user's default
// applications list. Returns the files removed. A shared file that could
// not be cleaned (unreadable, not well-formed) raises error 75 naming it,
// after everything else was removed.
QStringList removeUserRegistrations();

}  // namespace setup
