/*
 * Turns a file name into a registration status without loading the file. Register compares the
 * bare name with two known components, ignoring case: one installs the file managers' actions, the
 * other stores the given path in the registry. Other files are opened just to read their first
 * four bytes. Helpers raise errors, and Register catches them and returns their number.
 */
#include "core/ComponentRegistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "core/ErrorTrail.h"
#include "platform/Registry.h"
#include "platform/RegistryDesktop.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace core {
namespace {

constexpr std::int32_t kEmptyName = 7;
constexpr std::int32_t kNotLoadable = 1;
constexpr std::int32_t kNoEntry = 2;
constexpr std::int32_t kDone = 4;

QString fileNameOf(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(cut + 1);
}

// The file managers' "Add To Zedod Ovudedudo" item for any file, and the
// "Open With" entry.
void installContextMenu() {
  // Problems come back as a list; one entry is enough to fail, and they are joined into a single
  // error 75, which Register returns as its status.
  const QStringList problems = platform::installFileManagerActions(platform::siblingProgram(QStringLiteral("kelmori.exe")));
  if (!problems.isEmpty()) raise(75, QStringLiteral("Path/File access error: %1").arg(problems.join(QStringLiteral("; "))));
}

}  // namespace

QString contextMenuEntryPath() { return platform::fileManagerActionPaths().desktopEntry; }

std::int32_t ComponentRegistration::Register(const QString& sFileName) {
  try {
    if (sFileName.isEmpty()) return kEmptyName;
    const QString name = fileNameOf(sFileName);
    // Tested before the file is opened, so the two known names register even when no such file
    // exists.
    if (name.compare(QStringLiteral("kelmoritm.dll"), Qt::CaseInsensitive) == 0) {
      installContextMenu();
      return kDone;
    }
    if (name.compare(QStringLiteral("LexiconControl.dll"), Qt::CaseInsensitive) == 0) {
      if (!platform::service<platform::Registry>().set(platform::HKEY_CURRENT_USER, kComponentsKey, name, sFileName))
        raise(75, QStringLiteral("Path/File access error"));
      return kDone;
    }
    QFile f(platform::localPath(sFileName));
    if (QFileInfo(f.fileName()).isDir() || !f.open(QIODevice::ReadOnly)) return kNotLoadable;
    // A library: it has no entry that this program would run.
    return f.read(4) == QByteArrayLiteral("\x7f" "ELF") ? kNoEntry : kNotLoadable;
  } catch (const TrailError& e) {
    return e.number;
  } catch (...) {
    return currentError().number;
  }
}

}  // namespace core
