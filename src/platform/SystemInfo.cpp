/*
 * Answers where the program's files live and who is using it, and turns names and stored paths
 * into paths usable on Linux. Nearly everything rests on programFolder(), which works the folder
 * out anew on each call and, at a first start, also fills it from the installed defaults.
 * RealSystemInfo passes its folder questions on to the free functions, so code using the service
 * and code calling them directly get the same answers.
 */
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

// An unset variable and an empty one both come back as an empty string, so callers treat them
// alike.
QString envPath(const char* name) { return QFile::decodeName(qgetenv(name)); }

// applicationDirPath() needs the application object. Before that exists, the link /proc/self/exe
// tells where the program is.
QString runningProgramDir() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// Files already present in the target are kept, so a copy over a partly filled folder adds just
// what is lacking.
void copyTree(const QString& from, const QString& to) {
  QDir().mkpath(to);
  QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString src = it.next();
    // The path below the source is kept: icons/a.png under `from` becomes icons/a.png under `to`.
    const QString dst = to + u'/' + QDir(from).relativeFilePath(src);
    if (it.fileInfo().isDir())
      QDir().mkpath(dst);
    else if (!QFile::exists(dst) && QFile::copy(src, dst))
      // The user's copy is theirs alone (settings may hold passwords).
      QFile::setPermissions(dst, QFileInfo(src).isExecutable()
                                     ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                     : QFile::ReadOwner | QFile::WriteOwner);
  }
}

class RealSystemInfo final : public SystemInfo {
 public:
  QString userName() const override {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
    return {};
  }
  QString computerName() const override {
    // Zeroed, with the last byte held back from gethostname(), so that a name cut short still ends
    // in a null.
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return QString::fromLocal8Bit(buf);
  }
  // The qualified name matters: a plain programFolder() here would call this method again without
  // end.
  QString programFolder() const override { return platform::programFolder(); }
  QString windowsDir() const override { return platform::programFolder(); }
  QString systemDir() const override { return platform::programFolder() + QStringLiteral("/system"); }
  QString bootDir() const override { return QStringLiteral("/"); }
  QString homeDir() const override { return QDir::homePath(); }
};

}  // namespace

std::shared_ptr<SystemInfo> SystemInfo::createReal() { return std::make_shared<RealSystemInfo>(); }

QString programFolder() {
  const QString home = envPath("KELMORI_HOME");
  if (!home.isEmpty()) return QDir::cleanPath(QDir(home).absolutePath());
  const QString exeDir = runningProgramDir();
  if (QFile::exists(exeDir + QStringLiteral("/kelmori.ini"))) return exeDir;
  QString data = envPath("XDG_DATA_HOME");
  if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
  const QString folder = data + QStringLiteral("/kelmori");
  // Tests for the ini file and not for the folder, so a folder that exists without it is still
  // filled.
  if (!QFile::exists(folder + QStringLiteral("/kelmori.ini"))) {
    // First start of an installed copy: the shipped defaults live in
    // share/kelmori of the prefix whose bin/ or lib/kelmori/ holds the program.
    QString defaults;
    // From /usr/bin the first path gives /usr/share/kelmori; from /usr/lib/kelmori the second one
    // does.
    for (const char* rel : {"/../share/kelmori", "/../../share/kelmori"}) {
      const QString d = QDir::cleanPath(exeDir + QLatin1String(rel));
      if (QFile::exists(d + QStringLiteral("/kelmori.ini"))) {
        defaults = d;
        break;
      }
    }
    if (!defaults.isEmpty()) copyTree(defaults, folder);
    else QDir().mkpath(folder);
  }
  return folder;
}

QString programFile(const QString& name) { return programFolder() + u'/' + name; }

QString localPath(const QString& stored) {
  QString p = stored;
  static const QString win = QStringLiteral("c:\\windows");
  // The prefix has to end at a separator or at the end of the text. "C:\Windows\system" becomes
  // the program folder plus "/system", while "c:\windows2\a" merely loses its drive and becomes
  // "/windows2/a".
  if (p.startsWith(win, Qt::CaseInsensitive) && (p.size() == win.size() || p[win.size()] == u'\\' || p[win.size()] == u'/'))
    p = programFolder() + p.mid(win.size());
  else if (p.size() >= 2 && p[1] == u':' && p[0].isLetter())
    p = p.mid(2);
  p.replace(u'\\', u'/');
  return p;
}

// Looks beside the running program first. When neither place has the program, the path beside is
// returned all the same, so a result is no proof that the file exists.
QString siblingProgram(const QString& name) {
  QString base = name;
  if (base.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) base.chop(4);
  const QString beside = runningProgramDir() + u'/' + base;
  if (QFileInfo(beside).isExecutable()) return beside;
  const QString inFolder = programFolder() + u'/' + base;
  if (QFileInfo(inFolder).isExecutable()) return inFolder;
  return beside;
}

// The opposite order to siblingProgram(), and the name is used as given, with no ".exe" taken off.
// When nothing is found the path in the program folder is returned.
QString programPath(const QString& name) {
  const QString inFolder = programFile(name);
  if (QFileInfo(inFolder).isFile() && QFileInfo(inFolder).isExecutable()) return inFolder;
  const QString beside = runningProgramDir() + u'/' + name;
  if (QFileInfo(beside).isExecutable()) return beside;
  return inFolder;
}

}  // namespace platform
