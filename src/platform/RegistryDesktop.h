#pragma once
// What the registry's desktop-facing values do on a Linux desktop: the
// "Add To Zedod Ovudedudo" item for any file, in the file managers people use
// (each in its own action format) and in "Open With", and the quoting of
// command lines for desktop entries and shell-run actions.
//
// The item starts kelmori with the chosen file's path; a running kelmori then
// opens the Control Panel's programs page with that path.
#include <QString>
#include <QStringList>

namespace platform {

inline const QString kAddToMenuItem = QStringLiteral("Add To Zedod Ovudedudo");

// Where each file manager looks for the item (under $XDG_DATA_HOME and
// $XDG_CONFIG_HOME).
struct FileManagerActionPaths {
  QString desktopEntry;    // applications/: "Open With" (and GNOME Files' list of applications)
  QString nautilusScript;  // GNOME Files (Nautilus): its Scripts menu
  QString dolphinKf5;      // Dolphin/Konqueror on KDE Frameworks 5: a service menu
  QString dolphinKf6;      // Dolphin on KDE Frameworks 6: a service menu
  QString nemoAction;      // Nemo (Cinnamon)
  QString thunarActions;   // Thunar (Xfce): its custom actions file, shared with the user's own actions
};
FileManagerActionPaths fileManagerActionPaths();

// Installs (or renews) the item in every format, for the program given.
// Thunar's custom actions file keeps every action the user has; when the user
// has none yet, the desktop's default actions are kept too. A custom actions
// file that is not well-formed is left alone. Returns the problems met (a
// file that could not be written, with its path), empty when all went well.
QStringList installFileManagerActions(const QString& program);
// Takes the item out of the files it shares with the user's own entries
// (Thunar's custom actions file: the action with our unique id goes, every
// other action stays as it was; a file that is not well-formed is left
// alone). The formats' own files are removed by their names (the paths
// above). Returns the problems met.
QStringList removeSharedFileManagerActions();
// True when every format's file holds the item for the program given.
bool fileManagerActionsInstalled(const QString& program);

// One argument of a desktop entry's Exec line (double quotes, with the
// escapes the desktop entry format asks for, "%" doubled).
QString desktopExecQuote(const QString& arg);
// One word for a POSIX shell or a GLib command line (single quotes).
QString shellQuote(const QString& arg);

}  // namespace platform
