/*
 * Registers two known components by file name alone and turns the outcome into a status number.
 * The context-menu component gets a desktop entry written for it, the lexicon control gets a
 * registry value holding its path, and other files are merely opened and their first bytes read.
 * Failures on the way are raised as errors and caught in Register, which returns their number.
 */
#include "core/Class1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "core/HuntERR31.h"
#include "platform/Registry.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace core {
namespace {

constexpr std::int32_t kEmptyName = 7;
constexpr std::int32_t kNotLoadable = 1;
constexpr std::int32_t kNoEntry = 2;
constexpr std::int32_t kDone = 4;

// One argument of a desktop entry's Exec line.
QString execQuote(const QString& arg) {
  // Backslashes are doubled first; done later, that step would also double the ones put before
  // quotes, backticks and dollar signs. The text a$b becomes a\$b inside quotes, and 50% becomes
  // 50%%, since a single percent sign starts a field code.
  QString a = arg;
  a.replace(u'\\', QStringLiteral("\\\\"))
      .replace(u'"', QStringLiteral("\\\""))
      .replace(u'`', QStringLiteral("\\`"))
      .replace(u'$', QStringLiteral("\\$"))
      .replace(u'%', QStringLiteral("%%"));
  return u'"' + a + u'"';
}

QString fileNameOf(const QString& path) {
  // Both separators count, and with neither the index is -1, so mid(0) gives the whole name.
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(cut + 1);
}

void installContextMenu() {
  const QString exec = execQuote(platform::siblingProgram(QStringLiteral("kelmori.exe"))) + QStringLiteral(" %f");
  const QString text = QStringLiteral(
                           "[Desktop Entry]\n"
                           "Type=Application\n"
                           "Name=Add To Zedod Ovudedudo\n"
                           "Comment=Adds the file to kelmori's programs\n"
                           "Exec=%1\n"
                           "MimeType=application/octet-stream;\n"
                           "NoDisplay=true\n"
                           "Terminal=false\n"
                           "Actions=AddToKelmori;\n"
                           "\n"
                           "[Desktop Action AddToKelmori]\n"
                           "Name=Add To Zedod Ovudedudo\n"
                           "Exec=%1\n")
                           .arg(exec);
  const QString path = contextMenuEntryPath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  // QSaveFile puts the entry in place only at commit, so a failed write leaves an earlier entry
  // untouched. A failed mkpath shows up here as a failed open.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
    raise(75, QStringLiteral("Path/File access error: %1").arg(path));
}

}  // namespace

QString contextMenuEntryPath() {
  return platform::xdgDataHome() + QStringLiteral("/applications/kelmori-contextmenu.desktop");
}

std::int32_t Class1::Register(const QString& sFileName) {
  try {
    if (sFileName.isEmpty()) return kEmptyName;
    const QString name = fileNameOf(sFileName);
    if (name.compare(QStringLiteral("kelmoritm.dll"), Qt::CaseInsensitive) == 0) {
      installContextMenu();
      return kDone;
    }
    if (name.compare(QStringLiteral("LexiconControl.dll"), Qt::CaseInsensitive) == 0) {
      if (!platform::service<platform::Registry>().set(platform::HKEY_CURRENT_USER, kComponentsKey, name, sFileName))
        raise(75, QStringLiteral("Path/File access error"));
      return kDone;
    }
    // Only the first four bytes count: the ELF mark gives 2, and anything else, a shorter file
    // included, gives 1.
    QFile f(platform::localPath(sFileName));
    if (QFileInfo(f.fileName()).isDir() || !f.open(QIODevice::ReadOnly)) return kNotLoadable;
    // A library: it has no entry that this program would run.
    return f.read(4) == QByteArrayLiteral("\x7f" "ELF") ? kNoEntry : kNotLoadable;
  } catch (const VbError& e) {
    return e.number;
  } catch (...) {
    return currentError().number;
  }
}

}  // namespace core
