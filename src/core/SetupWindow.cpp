/*
 * Runs the program's set-up while its window is being constructed. The constructor calls load,
 * which picks the settings file, stores its path in the shared AppState, lets setup::runPass do
 * the pass named in that file, and then loads or hides Form1. New file contents are written under
 * a temporary name, flushed and renamed over the target, so a reader sees the old file or the new
 * one. File failures leave the helpers as error 75 and end the load, while a failing helper
 * program is only recorded.
 */
#include "core/SetupWindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/AppState.h"
#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Main.h"
#include "core/Utilities.h"
#include "core/TextNumbers.h"
#include "core/WriteAll.h"
#include "core/RegistryText.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Registry.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace core {
namespace {

const QString kSetup = QStringLiteral("Setup");

void yieldOnce() { QCoreApplication::processEvents(); }

// Uses errno as the cause, so it has to be called before anything else can change errno; that is
// also why errno is copied first, ahead of the string building.
[[noreturn]] void fileError(const QString& what, const QString& path) {
  const int err = errno;
  raise(75, QStringLiteral("Path/File access error: %1 %2 (%3)").arg(what, path, QString::fromLocal8Bit(std::strerror(err))),
        static_cast<std::uint32_t>(err));
}

// Writes bytes to a new file (mode `mode`) and flushes it to disk.
void writeNew(const QString& path, const QByteArray& bytes, mode_t mode) {
  // O_TRUNC lets a temporary file left by an earlier run be overwritten, and O_NOFOLLOW makes the
  // open fail when the name is a symbolic link. The fchmod after it is needed because the umask
  // trims the mode given to open, and a file that already exists would keep its old mode.
  const QByteArray p = QFile::encodeName(path);
  const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) fileError(QStringLiteral("cannot create"), path);
  ::fchmod(fd, mode);
  if (!writeAllBytes(fd, bytes)) {
    // close may set errno itself, so the write's error is put back for fileError.
    const int err = errno;
    ::close(fd);
    errno = err;
    fileError(QStringLiteral("cannot write"), path);
  }
  // Callers rename the file right after this, so its contents must reach the disk first; otherwise
  // a crash could leave the final name on an incomplete file.
  if (::fsync(fd) != 0 || ::close(fd) != 0) fileError(QStringLiteral("cannot write"), path);
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    // fileError reads errno, which QFile does not promise to set, so a failed open is reported as
    // ENOENT whatever its cause.
    errno = ENOENT;
    fileError(QStringLiteral("cannot read"), path);
  }
  return f.readAll();
}

void renameOver(const QString& from, const QString& to) {
  if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
    fileError(QStringLiteral("cannot replace"), to);
}

// Opens the file anew on each call, so it sees what a pass has just written. Text that is not a
// number raises error 13 and a number beyond 16 bits error 6; in load either one ends the set-up.
int setupNumber(const QString& path, const QString& key) {
  return CInt(platform::IniFile(path).read(kSetup, key));
}

}  // namespace

// Plain joining without an extension: folder "/opt/k" and user "ann" give "/opt/k/users/ann", and
// the dictation file beside it is "/opt/k/users/anndictation.dat".
QString userSettingsFile(const QString& folder, const QString& user) {
  return folder + QStringLiteral("/users/") + user;
}

// Both files, or neither; the "users" folder is made when missing (the
// shipped program folder has none).
void makeUserFiles(const QString& folder, const QString& user) {
  const QString userFile = userSettingsFile(folder, user);
  const QString userDictation = userFile + QStringLiteral("dictation.dat");
  const QByteArray users = QFile::encodeName(folder + QStringLiteral("/users"));
  // A folder that is already there is the normal case from the second user on.
  if (::mkdir(users.constData(), 0755) != 0 && errno != EEXIST)
    fileError(QStringLiteral("cannot create"), folder + QStringLiteral("/users"));
  // Both shared files are read before anything is written, so a missing one leaves no new user
  // files behind.
  const QByteArray settings = readFile(folder + QStringLiteral("/kelmori.ini"));
  const QByteArray dictation = readFile(folder + QStringLiteral("/dictation.dat"));
  const QString tmpSettings = userFile + QStringLiteral(".new");
  const QString tmpDictation = userDictation + QStringLiteral(".new");
  try {
    writeNew(tmpSettings, settings, 0600);
    writeNew(tmpDictation, dictation, 0600);
    // The settings file last: its presence marks the user's files as made.
    renameOver(tmpDictation, userDictation);
    // If this rename fails, the dictation file is already in place. load tests for the settings
    // file alone, so the next start makes both again.
    renameOver(tmpSettings, userFile);
  } catch (...) {
    QFile::remove(tmpSettings);
    QFile::remove(tmpDictation);
    throw;
  }
}

namespace setup {

// The source is read whole before the target is touched, so both may be the same path, as in each
// call from runPass. A last line without an ending gains CR LF, and an empty file stays empty.
void rewriteFile(const QString& source, const QString& target, const QString& find, const QString& replaceWith) {
  const QByteArray in = readFile(source);
  const QByteArray needle = find.toUtf8();
  QByteArray out;
  // An eighth more than the input leaves room for longer replacements and added line-end
  // characters; it only saves reallocations.
  out.reserve(in.size() + in.size() / 8);
  const QByteArray with = replaceWith.toUtf8();
  qsizetype i = 0;
  while (i < in.size()) {
    qsizetype end = i;
    while (end < in.size() && in[end] != '\r' && in[end] != '\n') ++end;
    QByteArray line = in.mid(i, end - i);
    // The first occurrence only, exact and case-sensitive.
    const qsizetype at = needle.isEmpty() ? -1 : line.indexOf(needle);
    if (at >= 0) line.replace(at, needle.size(), with);
    out += line;
    out += "\r\n";
    i = end;
    // CR LF is skipped as one ending, and a lone LF ends a line too. Two endings in a row give an
    // empty line, which is kept.
    if (i < in.size() && in[i] == '\r') ++i;
    if (i < in.size() && in[i] == '\n') ++i;
  }
  struct stat st {};
  mode_t mode = 0600;
  // The rename puts a new file in the target's place, so the old permission bits have to be copied
  // to it; a target that does not exist yet gets 0600.
  if (::stat(QFile::encodeName(target).constData(), &st) == 0) mode = st.st_mode & 07777;
  // rename works only within one file system, so the target must be on the same one as the program
  // folder.
  const QString tmp = platform::programFile(QStringLiteral("kelmori.tmp"));
  try {
    writeNew(tmp, out, mode);
    renameOver(tmp, target);
  } catch (...) {
    QFile::remove(tmp);
    throw;
  }
}

void runPass(SetupWindow& window, int pass) {
  AppState& s = appState();
  const QString shared = platform::programFile(QStringLiteral("kelmori.ini"));
  switch (pass) {
    case 0:
    case 2: {
      // rewriteFile is case-sensitive, so passes 0 and 2 each replace one spelling of the folder.
      const QString find = pass == 0 ? QStringLiteral("c:\\windows") : QStringLiteral("C:\\WINDOWS");
      rewriteFile(shared, shared, find, Utilities::GetWindowsDir());
      platform::IniFile ini(s.SettingsPath);
      ini.write(kSetup, QStringLiteral("Version"),
                QStringLiteral("%1,%2,%3").arg(KELMORI_VERSION_MAJOR).arg(KELMORI_VERSION_MINOR).arg(KELMORI_VERSION_REVISION));
      // With RunSetup at 1 the next start falls into the default case. It is written before Zantor
      // is run, so a failure there does not repeat the pass.
      ini.write(kSetup, QStringLiteral("RunSetup"), QStringLiteral("1"));
      ini.write(kSetup, QStringLiteral("AppLocation"), platform::programFolder());
      if (pass == 0) {
        try {
          RegistryText::SaveRegString(platform::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Tarnkel\\prog1"),
                                QStringLiteral("LexiconAddon"), QStringLiteral("Yes"));
        } catch (...) {
          // A registry value that cannot be written is not reported.
        }
      }
      window.runAndWait(platform::programPath(QStringLiteral("Zantor")), {QStringLiteral("/setup")});
      break;
    }
    case 3:
      // Passes 3 and 4 leave RunSetup as it is and change one place per line: "[a][b][c]" becomes
      // "[a] [b][c]", and a second run would give "[a] [b] [c]".
      rewriteFile(s.SettingsPath, s.SettingsPath, QStringLiteral("]["), QStringLiteral("] ["));
      break;
    case 4:
      rewriteFile(s.SettingsPath, s.SettingsPath, QStringLiteral(")("), QStringLiteral(") ("));
      break;
    default:
      break;
  }
}

}  // namespace setup

SetupWindow::SetupWindow() {
  setObjectName(QStringLiteral("frmsetup"));
  setWindowTitle(QStringLiteral("Kelmora Setup"));
  setEnabled(false);
  load();
}

void SetupWindow::runAndWait(const QString& program, const QStringList& arguments) {
  // The joined text serves messages and the error log only; the launcher gets the arguments as a
  // list, so blanks inside them do no harm.
  const QString cmdline = (QStringList{program} + arguments).join(u' ');
  try {
    const platform::WaitResult r =
        platform::service<platform::Launcher>().runAndWait(program, arguments, kExecWaitMs);
    // The order matters: whether the program finished counts only if it started, and its exit code
    // only if it finished. Raising inside the try sends all three cases through the same record
    // below.
    if (!r.started) core::raise(53, QStringLiteral("File not found: %1 (%2)").arg(program, r.error));
    if (!r.finished)
      core::raise(5, QStringLiteral("%1 did not end within %2 seconds").arg(cmdline).arg(kExecWaitMs / 1000));
    if (r.exitCode != 0)
      core::raise(5, QStringLiteral("%1 failed (exit code %2) %3").arg(cmdline).arg(r.exitCode).arg(r.error).trimmed());
  } catch (...) {
    // Recorded in the error log; set-up goes on.
    reportIn(QStringLiteral("frmsetup.ExecCmd(cmdline$)"), Args::single(cmdline));
  }
}

void SetupWindow::load() {
  bool failed = false;
  handled(QStringLiteral("frmsetup.Form_Load"), [&] {
    // Stays true until the last step of the body, which is how the code after handled learns that
    // an error cut the load short.
    failed = true;
    Language::Load_from_Lang_File(this);
    AppState& s = appState();
    s.MainWindowLoaded = false;
    const QString folder = platform::programFolder();
    // Read from the settings path in force so far; a value other than 0 or 1 leaves that path
    // unchanged.
    const int multiuser = setupNumber(s.SettingsPath, QStringLiteral("multiuser"));
    if (multiuser == 0) {
      s.SettingsPath = folder + QStringLiteral("/kelmori.ini");
      s.SettingsPath2 = s.SettingsPath;
      yieldOnce();
    } else if (multiuser == 1) {
      const QString user = Utilities::UserName();
      const QString userFile = userSettingsFile(folder, user);
      if (!Utilities::FileExists(userFile)) makeUserFiles(folder, user);
      s.SettingsPath = userFile;
      s.SettingsPath2 = s.SettingsPath;
      platform::IniFile::removeLeftovers(userFile);
      yieldOnce();
    }
    // Read only now, because RunSetup and mainmin must come from the file chosen above.
    const int pass = setupNumber(s.SettingsPath, QStringLiteral("RunSetup"));
    setup::runPass(*this, pass);
    const int mainmin = setupNumber(s.SettingsPath, QStringLiteral("mainmin"));
    if (mainmin == 0) loadForm(QStringLiteral("Form1"));
    else hideForm(QStringLiteral("Form1"));
    failed = false;
  });
  if (failed) {
    platform::service<platform::Dialogs>().message(QStringLiteral("Setup Has Falied!: Setup File may not be Complete."),
                                                   QStringLiteral("Setup Failed!"), platform::Buttons::Ok,
                                                   platform::Icon::Critical);
    // An error from EndApp is dropped so that CloseAll is still reached.
    try {
      EndApp();
    } catch (...) {
    }
    CloseAll();
  }
}

}  // namespace core
