/*
 * Undoes one user's registrations by working through two lists: the registry keys from
 * registeredKeys and the file paths from userDesktopFiles. removeUserRegistrations drives the run:
 * registry first, then the default applications lists, then the files, and last the desktop
 * databases, which have to see the folders as the deletions left them. The file list does double
 * duty, since the ids struck from mimeapps.list are derived from its paths. programFolderRefusal
 * stands apart from that run and only judges a folder, answering with a reason or an empty string.
 */
#include "setup/UserRegistrations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <unistd.h>

#include "core/ComponentRegistration.h"
#include "core/ErrorTrail.h"
#include "platform/Launcher.h"
#include "platform/Registry.h"
#include "platform/RegistryDesktop.h"
#include "platform/Service.h"

namespace setup {
namespace {

using platform::HKEY_CLASSES_ROOT;
using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;

const QString kRunKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");

// The desktop entries that may be named as kelmori's in the user's default
// applications list.
QStringList ourDesktopIds() {
  QStringList ids;
  // The list mixes scripts and other files with desktop entries. Only .desktop files below an
  // applications folder count here, and the bare file name serves as the id.
  for (const QString& f : userDesktopFiles())
    if (f.endsWith(QStringLiteral(".desktop")) && f.contains(QStringLiteral("/applications/")))
      ids << QFileInfo(f).fileName();
  return ids;
}

// Drops kelmori's entries from mimeapps.list; other lines keep their text.
void cleanDefaultApplications(const QString& path) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return;
  // Text ending in a newline splits into a last empty piece: "a\nb\n" gives "a", "b" and "".
  // Adding a newline after each piece but the last therefore restores the original ending.
  const QList<QByteArray> lines = in.readAll().split('\n');
  in.close();
  const QStringList ids = ourDesktopIds();
  QByteArray out;
  bool changed = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QByteArray& line = lines[i];
    const qsizetype eq = line.indexOf('=');
    // Section headers, comments and lines without a key before the equals sign fall through and
    // are copied as they are.
    if (eq > 0 && !line.startsWith('[') && !line.startsWith('#')) {
      QList<QByteArray> kept;
      bool dropped = false;
      // With ours.desktop as one of the ids, "x/y=a.desktop;ours.desktop;" splits into two ids and
      // an empty piece; the result is "x/y=a.desktop;".
      for (const QByteArray& id : line.mid(eq + 1).split(';')) {
        if (id.trimmed().isEmpty()) continue;
        if (ids.contains(QString::fromUtf8(id.trimmed()))) {
          dropped = true;
          continue;
        }
        kept << id;
      }
      if (dropped) {
        changed = true;
        // A key whose last handler was dropped goes as a whole line, so no empty assignment is
        // left behind.
        if (kept.isEmpty()) continue;
        out += line.left(eq + 1) + kept.join(';') + ';';
        if (i + 1 < lines.size()) out += '\n';
        continue;
      }
    }
    out += line;
    if (i + 1 < lines.size()) out += '\n';
  }
  if (!changed) return;
  // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
  // leaves the old list whole.
  QSaveFile f(path);
  if (f.open(QIODevice::WriteOnly)) {
    f.write(out);
    f.commit();
  }
}

// Removes one file by its name; a link goes as a link.
bool removeFile(const QString& path) {
  // False also for a file that was not there, which keeps such paths out of the list of removed
  // files.
  return ::unlink(QFile::encodeName(path).constData()) == 0;
}

// Both tools are optional: each runs only when it is installed and the folder it indexes exists.
void refreshDesktopDatabases() {
  const QString data = platform::xdgDataHome();
  auto& launcher = platform::service<platform::Launcher>();
  const QString mime = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
  if (!mime.isEmpty() && QFileInfo(data + QStringLiteral("/mime")).isDir())
    launcher.runAndWait(mime, {data + QStringLiteral("/mime")}, 30000);
  const QString desktop = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
  if (!desktop.isEmpty() && QFileInfo(data + QStringLiteral("/applications")).isDir())
    launcher.runAndWait(desktop, {data + QStringLiteral("/applications")}, 30000);
}

}  // namespace

QString programFolderRefusal(const QString& folder) {
  // Links and ".." are resolved before comparing, so a link to the home folder is caught as well.
  // A path that does not exist gives an empty string.
  const QString clean = QFileInfo(folder).canonicalFilePath();
  if (clean.isEmpty()) return QStringLiteral("The program folder %1 does not exist.").arg(folder);
  if (clean == QStringLiteral("/")) return QStringLiteral("The program folder is the root folder.");
  const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
  if (!home.isEmpty() && clean == home) return QStringLiteral("The program folder is your home folder.");
  if (!QFileInfo(clean + QStringLiteral("/kelmori.ini")).isFile())
    return QStringLiteral("The folder %1 holds no kelmori.ini.").arg(clean);
  return {};
}

void DeleteKey(std::uint32_t Hkey, const QString& strKey) {
  try {
    platform::service<platform::Registry>().removeKey(Hkey, strKey);
  } catch (...) {
    core::passOn(QStringLiteral("modReg.DeleteKey(Hkey,strKey)"), {static_cast<long long>(Hkey), strKey});
  }
}

const std::vector<RegistryKeyRef>& registeredKeys() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The ztkfile subkeys stand before their parents, deepest first.
  static const std::vector<RegistryKeyRef> keys{
      {HKEY_CURRENT_USER, QStringLiteral("Software\\GenericContextMenu\\kl32")},
      {HKEY_CLASSES_ROOT, QStringLiteral(".ztk")},
      {HKEY_CLASSES_ROOT, QStringLiteral("ztkfile\\DefaultIcon")},
      {HKEY_CLASSES_ROOT, QStringLiteral("ztkfile\\Shell\\Open\\Command")},
      {HKEY_CLASSES_ROOT, QStringLiteral("ztkfile\\Shell\\Open")},
      {HKEY_CLASSES_ROOT, QStringLiteral("ztkfile\\Shell\\")},
      {HKEY_CLASSES_ROOT, QStringLiteral("ztkfile")},
      // The markers of the components kelmori registered itself.
      {HKEY_CURRENT_USER, core::kComponentsKey},
      {HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Tarnkel\\prog1")},
      // Zantor's note that the script type is registered.
      {HKEY_CURRENT_USER, QStringLiteral("Software\\VB and VBA Program Settings\\Zantora\\Settings")},
  };
  return keys;
}

QStringList userDesktopFiles() {
  // Thunar's custom actions file is shared with the user's own actions: it
  // stays, without kelmori's action (removeSharedFileManagerActions).
  const platform::FileManagerActionPaths actions = platform::fileManagerActionPaths();
  QStringList files{
      platform::autostartEntryPath(),        core::contextMenuEntryPath(), actions.desktopEntry,
      actions.nautilusScript,                actions.dolphinKf5,           actions.dolphinKf6,
      actions.nemoAction,                    platform::scriptMimePackagePath(), platform::scriptDesktopEntryPath(),
  };
  // Should two of these places share a path, it is tried and reported only once.
  files.removeDuplicates();
  return files;
}

QStringList removeUserRegistrations() {
  QStringList removed;
  // The autostart entry goes with the Run value.
  platform::service<platform::Registry>().remove(HKEY_CURRENT_USER, kRunKey, QStringLiteral("kelmori"));
  for (const RegistryKeyRef& k : registeredKeys()) DeleteKey(k.root, k.key);
  // The ids come from path names, not from files on disk, so this works whether or not the entries
  // still exist. A list that cannot be opened is skipped.
  cleanDefaultApplications(platform::xdgConfigHome() + QStringLiteral("/mimeapps.list"));
  cleanDefaultApplications(platform::xdgDataHome() + QStringLiteral("/applications/mimeapps.list"));
  for (const QString& f : userDesktopFiles())
    if (removeFile(f)) removed << f;
  const QStringList problems = platform::removeSharedFileManagerActions();
  refreshDesktopDatabases();
  // Everything else is gone by now; what could not be taken out is told.
  if (!problems.isEmpty()) core::raise(75, problems.join(QStringLiteral("\n")));
  return removed;
}

}  // namespace setup
