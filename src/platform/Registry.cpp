/*
 * Keeps registry values in an ini file, one section per root and key path, and turns a few of them
 * into desktop files. A write is stored first; then, if its root, key and name match the Run value
 * or the script type's open command, the autostart entry or the MIME type and its desktop entry
 * are written. Keys are trimmed of outer backslashes and lower-cased for these matches, so callers
 * may use any letter case. Removing the Run value or the script type's key clears the desktop side
 * even when the ini file does not exist.
 */
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include "platform/IniFile.h"
#include "platform/RegistryDesktop.h"
#include "platform/SystemInfo.h"

namespace platform {
namespace {

// These four are compared with a key that went through normKey() and toLower(), so they must stay
// in lower case and without outer backslashes, or they would not match.
const QString kRunKey = QStringLiteral("software\\microsoft\\windows\\currentversion\\run");
const QString kAgentHelpDir = QStringLiteral("typelib\\{a7b93c73-7b81-11d0-ac5f-00c04fd97575}\\2.0\\helpdir");
const QString kSetupKey = QStringLiteral("software\\microsoft\\windows\\currentversion\\setup");
const QString kScriptCommandKey = QStringLiteral("ztkfile\\shell\\open\\command");

// The result is the first part of the section name in the ini file, so changing a text here would
// cut off values already stored. An unknown root still gets a section of its own: 0x80000005
// becomes "0x80000005".
QString rootName(std::uint32_t root) {
  switch (root) {
    case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS: return QStringLiteral("HKEY_USERS");
    default: return QStringLiteral("0x%1").arg(root, 8, 16, QLatin1Char('0'));
  }
}

// Makes "\Software\X\" and "Software\X" name the same section. Letter case and inner backslashes
// are kept.
QString normKey(QString k) {
  while (k.startsWith(u'\\')) k.remove(0, 1);
  while (k.endsWith(u'\\')) k.chop(1);
  return k;
}

// A key's default value, which has an empty name, is stored under "@". Reading, writing and
// removing all use this, so they agree on the place.
QString valueKey(const QString& name) { return name.isEmpty() ? QStringLiteral("@") : name; }

// The Run value holds a command line: a program path, quoted or not, then
// arguments. The autostart entry runs the same program.
void writeAutostart(const QString& command) {
  // For "/opt/my app/kelmori" -min, with the path in quotes, program becomes /opt/my app/kelmori
  // and rest becomes -min.
  QString program = command.trimmed();
  QString rest;
  if (program.startsWith(u'"')) {
    const int close = program.indexOf(u'"', 1);
    if (close > 0) {
      rest = program.mid(close + 1).trimmed();
      program = program.mid(1, close - 1);
    }
  }
  program = localPath(program);
  QDir().mkpath(QFileInfo(autostartEntryPath()).absolutePath());
  // The new entry replaces the old one at commit(). A failure here is not passed on: set() has
  // stored the value by then and still returns true.
  QSaveFile f(autostartEntryPath());
  if (!f.open(QIODevice::WriteOnly)) return;
  QString exec = desktopExecQuote(program);
  if (!rest.isEmpty())
    for (const QString& a : rest.split(u' ', Qt::SkipEmptyParts)) exec += u' ' + desktopExecQuote(a);
  // Exec takes the quoted command line, TryExec the bare path. Both go in with one arg() call, so
  // a "%2" inside a path is not taken for a place marker.
  const QString text = QStringLiteral(
                           "[Desktop Entry]\nType=Application\nName=kelmori\nComment=Voice-command desktop assistant\n"
                           "Exec=%1\nTryExec=%2\nIcon=kelmori\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
                           .arg(exec, program);
  f.write(text.toUtf8());
  f.commit();
}

// The program of a command line: a leading path in double quotes, or the
// text up to the first blank.
QString commandProgram(const QString& command) {
  // "/opt/my app/zantor" %1 in quotes gives /opt/my app/zantor; the unquoted /usr/bin/zantor %1
  // gives /usr/bin/zantor.
  QString program = command.trimmed();
  if (program.startsWith(u'"')) {
    const int close = program.indexOf(u'"', 1);
    if (close > 0) return program.mid(1, close - 1);
  }
  const int blank = program.indexOf(u' ');
  return blank < 0 ? program : program.left(blank);
}

// scriptFileTypeInstalled() looks for exactly this line, so a change in its form makes entries
// already on disk count as not installed.
QString scriptExecLine(const QString& program) { return QStringLiteral("Exec=") + desktopExecQuote(program) + QStringLiteral(" %f"); }

bool writeText(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile f(path);
  // The order matters: a short write skips commit(), and QSaveFile then drops the new text and
  // leaves the old file as it was.
  return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.commit();
}

// Runs one of the desktop's database tools; true when it ended well.
bool runTool(const QString& tool, const QStringList& arguments) {
  // Blocks the caller until the tool ends: up to 10 seconds for the start and 60 for the run. The
  // tool's normal output is dropped and its error output goes to ours.
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(tool, arguments);
  if (!p.waitForStarted(10000)) return false;
  if (!p.waitForFinished(60000)) {
    // After the kill the process is waited for, so that the QProcess is not destroyed while it
    // still runs.
    p.kill();
    p.waitForFinished(5000);
    return false;
  }
  // Both tests are needed, because the exit code means nothing after a crash.
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The cartoon script type on the desktop: the MIME type of "*.ztk", the
// desktop entry that opens it with the command's program, that entry as the
// type's default, and the MIME database brought up to date.
bool writeScriptFileType(const QString& command) {
  const QString program = localPath(commandProgram(command));
  if (program.isEmpty()) return false;
  const QByteArray package =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" + kScriptMimeType.toUtf8() + "\">\n"
      "    <sub-class-of type=\"text/plain\"/>\n"
      "    <comment>Zantora File</comment>\n"
      "    <glob pattern=\"*.ztk\"/>\n"
      "    <icon name=\"kelmori-zantora-script\"/>\n"
      "  </mime-type>\n"
      "</mime-info>\n";
  const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Zantora\n"
                                       "Comment=Plays and edits cartoon scripts\n%1\nTryExec=%3\nIcon=kelmori\nMimeType=%2;\n"
                                       "Terminal=false\n")
                            .arg(scriptExecLine(program), kScriptMimeType, program);
  // Both files must be on disk before the tools run: update-mime-database reads the package, and
  // xdg-mime is given the entry by its file name. The first failure ends the work, and what was
  // written up to then stays.
  if (!writeText(scriptMimePackagePath(), package) || !writeText(scriptDesktopEntryPath(), entry.toUtf8()))
    return false;
  if (!runTool(QStringLiteral("update-mime-database"), {xdgDataHome() + QStringLiteral("/mime")})) return false;
  if (!runTool(QStringLiteral("xdg-mime"),
               {QStringLiteral("default"), QFileInfo(scriptDesktopEntryPath()).fileName(), kScriptMimeType}))
    return false;
  // Menus that cache the entries pick the new one up (not every desktop has the tool).
  runTool(QStringLiteral("update-desktop-database"), {QFileInfo(scriptDesktopEntryPath()).absolutePath()});
  return true;
}

void removeScriptFileType() {
  // Asked before the deletion, so that the MIME database is rebuilt only if our package was there.
  const bool had = QFile::exists(scriptMimePackagePath());
  QFile::remove(scriptMimePackagePath());
  QFile::remove(scriptDesktopEntryPath());
  if (had) runTool(QStringLiteral("update-mime-database"), {xdgDataHome() + QStringLiteral("/mime")});
}

// Expects a trimmed, lower-case key. Anything below "ztkfile" counts too, so removing
// "ztkfile\shell" takes the whole desktop type away, while "ztkfile2" does not match.
bool isScriptTypeKey(const QString& lowerKey) {
  return lowerKey == u".ztk" || lowerKey == u"ztkfile" || lowerKey.startsWith(QStringLiteral("ztkfile\\"));
}

class FileRegistry final : public Registry {
 public:
  explicit FileRegistry(QString file) : ini_(std::move(file)) {}

  std::optional<QString> get(std::uint32_t root, const QString& subKey, const QString& name) const override {
    const QString key = normKey(subKey);
    // A stored value wins over the fixed answers below, which serve as fallbacks.
    if (auto v = ini_.value(rootName(root) + u'\\' + key, valueKey(name))) return v;
    // Values the system answers by itself.
    if (root == HKEY_CLASSES_ROOT && key.toLower() == kAgentHelpDir && name.isEmpty())
      return programFolder() + u'/';
    if (root == HKEY_LOCAL_MACHINE && key.toLower() == kSetupKey && name.compare(QStringLiteral("BootDir"), Qt::CaseInsensitive) == 0)
      return QStringLiteral("/");
    return std::nullopt;
  }

  bool set(std::uint32_t root, const QString& subKey, const QString& name, const QString& data) override {
    const QString key = normKey(subKey);
    // On the first write the folder of the ini file may not exist yet.
    QDir().mkpath(QFileInfo(ini_.path()).absolutePath());
    try {
      ini_.write(rootName(root) + u'\\' + key, valueKey(name), data);
    } catch (const IniError&) {
      // Nothing was stored, so the desktop is left alone as well.
      return false;
    }
    if (root == HKEY_CURRENT_USER && key.toLower() == kRunKey && name.compare(QStringLiteral("kelmori"), Qt::CaseInsensitive) == 0)
      writeAutostart(data);
    // Here the result is that of the desktop work: false can mean that the value was stored but
    // the file type could not be set up.
    if (root == HKEY_CLASSES_ROOT && key.toLower() == kScriptCommandKey && name.isEmpty())
      return writeScriptFileType(data);
    return true;
  }

  void remove(std::uint32_t root, const QString& subKey, const QString& name) override {
    const QString key = normKey(subKey);
    if (ini_.exists()) {
      try {
        ini_.removeKey(rootName(root) + u'\\' + key, valueKey(name));
      } catch (const IniError&) {
      }
    }
    // Same condition as in set(), so the entry goes exactly for the value that created it. It runs
    // whether or not the ini file exists or could be changed.
    if (root == HKEY_CURRENT_USER && key.toLower() == kRunKey && name.compare(QStringLiteral("kelmori"), Qt::CaseInsensitive) == 0)
      QFile::remove(autostartEntryPath());
  }

  void removeKey(std::uint32_t root, const QString& subKey) override {
    // Comes before the check for the ini file, so the desktop files go even when no value was ever
    // stored.
    if (root == HKEY_CLASSES_ROOT && isScriptTypeKey(normKey(subKey).toLower())) removeScriptFileType();
    if (!ini_.exists()) return;
    // The backslash added in the test below keeps neighbours apart: removing "ztkfile" also
    // removes "ztkfile\Shell\Open\Command", but not "ztkfile2".
    const QString prefix = (rootName(root) + u'\\' + normKey(subKey)).toLower();
    for (const QString& s : ini_.sections())
      if (s.toLower() == prefix || s.toLower().startsWith(prefix + u'\\')) ini_.removeSection(s);
  }

 private:
  mutable IniFile ini_;
};

// An empty variable counts as unset. The environment is read at each call, so a changed XDG folder
// moves the paths built from it at once.
QString envOr(const char* name, const QString& fallback) {
  const QString v = QFile::decodeName(qgetenv(name));
  return v.isEmpty() ? fallback : v;
}

}  // namespace

QString xdgConfigHome() { return envOr("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config")); }
QString xdgDataHome() { return envOr("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share")); }
QString registryFilePath() { return xdgConfigHome() + QStringLiteral("/kelmori/registry.ini"); }
QString autostartEntryPath() { return xdgConfigHome() + QStringLiteral("/autostart/kelmori.desktop"); }

QString scriptMimePackagePath() { return xdgDataHome() + QStringLiteral("/mime/packages/kelmori-zantora.xml"); }
QString scriptDesktopEntryPath() { return xdgDataHome() + QStringLiteral("/applications/kelmori-zantor.desktop"); }

bool scriptFileTypeInstalled(const QString& program) {
  if (!QFile::exists(scriptMimePackagePath())) return false;
  QFile f(scriptDesktopEntryPath());
  if (!f.open(QIODevice::ReadOnly)) return false;
  // Whole lines are compared, so an entry for /opt/zantor2 does not pass for /opt/zantor. The
  // program must be given as it was written, that is, after localPath(). Whether the entry is the
  // type's default is not checked.
  return QString::fromUtf8(f.readAll()).split(u'\n').contains(scriptExecLine(program));
}

std::shared_ptr<Registry> makeFileRegistry(const QString& file) { return std::make_shared<FileRegistry>(file); }
std::shared_ptr<Registry> Registry::createReal() { return makeFileRegistry(registryFilePath()); }

}  // namespace platform
