/*
 * Runs the launcher, registry, system information, dialog and password hash services. Tests of the
 * real forms call createReal() and look at the effect outside the object: a marker file, a log,
 * desktop entries, MIME files. Temporary folders and environment guards direct those effects, so a
 * guard has to be in place before the call that depends on it. The recording launcher and the
 * scripted dialogs are checked through the calls they stored.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "TestHelpers.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/PasswordHash.h"
#include "platform/Registry.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

using namespace platform;
using testing_support::EnvGuard;
using testing_support::ProgramFolder;
using testing_support::readAll;
using testing_support::writeAll;

namespace {

// Polls every 20 ms and returns true as soon as the path exists, which says nothing about the
// content being complete. With ms at 0 it returns false without looking.
bool waitForFile(const QString& path, int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (QFile::exists(path)) return true;
    QThread::msleep(20);
  }
  return false;
}

TEST(Launcher, RealStartRunsTheProgramWithItsArgumentsUntouched) {
  QTemporaryDir dir;
  const QString script = dir.path() + QStringLiteral("/make marker.sh");
  // printf repeats its format for each argument, so the bars show where one argument ends and the
  // next begins. The text goes to a ".part" file first and is then renamed, so the marker never
  // exists half written when waitForFile() sees it.
  writeAll(script, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$1.part\"\nmv \"$1.part\" \"$1\"\n");
  QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString marker = dir.path() + QStringLiteral("/marker file");
  // Shell metacharacters in an argument stay plain text.
  const LaunchResult r = Launcher::createReal()->startProgram(script, {marker, QStringLiteral("a b; touch /tmp/x$$")});
  ASSERT_TRUE(r.started) << r.error.toStdString();
  ASSERT_TRUE(waitForFile(marker, 5000));
  EXPECT_EQ(readAll(marker), (marker + QStringLiteral("|a b; touch /tmp/x$$|")).toUtf8());
}

TEST(Launcher, MissingProgramIsReportedAsFailure) {
  auto l = Launcher::createReal();
  // Three ways to fail a start: an absolute path that does not exist, an empty program name, and a
  // missing document. The bare name further down has no folder, and its failure must also carry an
  // error text.
  EXPECT_FALSE(l->startProgram(QStringLiteral("/nonexistent/kelmori-no-program"), {}).started);
  EXPECT_FALSE(l->startProgram(QString(), {}).started);
  EXPECT_FALSE(l->openDocument(QStringLiteral("/nonexistent/kelmori-no-document.txt")).started);
  const WaitResult w = l->runAndWait(QStringLiteral("kelmori-no-such-program-anywhere"), {}, 1000);
  EXPECT_FALSE(w.started);
  EXPECT_FALSE(w.error.isEmpty());
}

TEST(Launcher, RunAndWaitReportsExitCodeAndTimeout) {
  auto l = Launcher::createReal();
  WaitResult ok = l->runAndWait(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}, 5000);
  EXPECT_TRUE(ok.started);
  EXPECT_TRUE(ok.finished);
  EXPECT_EQ(ok.exitCode, 3);
  // Five seconds of sleep against a limit of 200 ms: started stays true and finished is false.
  // That pair tells a timeout from a program that never started, where started itself is false.
  WaitResult slow = l->runAndWait(QStringLiteral("sleep"), {QStringLiteral("5")}, 200);
  EXPECT_TRUE(slow.started);
  EXPECT_FALSE(slow.finished);
}

TEST(Launcher, EveryRequestIsLoggedWhenAsked) {
  QTemporaryDir dir;
  const QString log = dir.path() + QStringLiteral("/launch.log");
  EnvGuard env("KELMORI_LAUNCH_LOG", log.toLocal8Bit());
  auto l = Launcher::createReal();
  // Tabs separate the fields of a log line, so a tab inside an argument is written as a space:
  // "one\ttwo" becomes "one two" and the line keeps three fields. The document below does not
  // exist, yet its request is logged too.
  l->startProgram(QStringLiteral("true"), {QStringLiteral("one\ttwo")});
  l->openDocument(QStringLiteral("/nonexistent/doc.txt"));
  EXPECT_EQ(readAll(log), QByteArray("program\ttrue\tone two\nopen\t/nonexistent/doc.txt\n"));
}

TEST(Launcher, DoubleRecordsArgumentVectors) {
  auto rec = std::make_shared<RecordingLauncher>();
  // While the guard lives, service<Launcher>() reaches the recorder. The test keeps its own shared
  // pointer so that it can read the calls afterwards.
  ScopedService<Launcher> guard(rec);
  service<Launcher>().startProgram(QStringLiteral("/opt/My Editor/editor"), {QStringLiteral("my file.txt")});
  service<Launcher>().openDocument(QStringLiteral("https://example.org/"));
  ASSERT_EQ(rec->calls.size(), 2u);
  EXPECT_EQ(rec->calls[0].program, QStringLiteral("/opt/My Editor/editor"));
  EXPECT_EQ(rec->calls[0].arguments, QStringList{QStringLiteral("my file.txt")});
  EXPECT_EQ(rec->calls[1].kind, QStringLiteral("document"));
}

// The order of the members matters. They are initialised from top to bottom: config needs the path
// of dir, and the registry is created with XDG_CONFIG_HOME already pointing there. Destruction
// runs the other way, so the folder goes last.
class RegistryTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  EnvGuard config{"XDG_CONFIG_HOME", dir.path().toLocal8Bit()};
  std::shared_ptr<Registry> reg = Registry::createReal();
};

TEST_F(RegistryTest, ValuesRoundTripAndMissingOnesAreEmpty) {
  EXPECT_FALSE(reg->get(HKEY_CURRENT_USER, QStringLiteral("Software\\GenericContextMenu\\kl32"), QStringLiteral("Exepath")));
  ASSERT_TRUE(reg->set(HKEY_CURRENT_USER, QStringLiteral("Software\\A\\B\\C"), QStringLiteral("Exepath"), QStringLiteral("x y")));
  // Key path and value name are found whatever their case. The same path under HKEY_LOCAL_MACHINE
  // stays empty, so each root keeps its own values.
  EXPECT_EQ(reg->get(HKEY_CURRENT_USER, QStringLiteral("software\\a\\b\\c"), QStringLiteral("exepath")).value_or(QString()),
            QStringLiteral("x y"));
  EXPECT_FALSE(reg->get(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\A\\B\\C"), QStringLiteral("Exepath")));
  reg->remove(HKEY_CURRENT_USER, QStringLiteral("Software\\A\\B\\C"), QStringLiteral("Exepath"));
  reg->remove(HKEY_CURRENT_USER, QStringLiteral("Software\\A\\B\\C"), QStringLiteral("Exepath"));  // twice: no error
  EXPECT_FALSE(reg->get(HKEY_CURRENT_USER, QStringLiteral("Software\\A\\B\\C"), QStringLiteral("Exepath")));
  // A value with a line break is refused, and set() reports that by returning false.
  EXPECT_FALSE(reg->set(HKEY_CURRENT_USER, QStringLiteral("Software\\A"), QStringLiteral("v"), QStringLiteral("a\nb")));
}

TEST_F(RegistryTest, RunValueBecomesAnAutostartEntry) {
  // A value under this key is more than stored data: setting it writes the desktop's autostart
  // file and removing it deletes that file.
  const QString run = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  // The space in the path is deliberate: Exec has to quote the program, while TryExec takes the
  // bare path without quotes.
  reg->set(HKEY_CURRENT_USER, run, QStringLiteral("kelmori"), QStringLiteral("/opt/kel mori/kelmori"));
  const QByteArray entry = readAll(autostartEntryPath());
  EXPECT_TRUE(entry.contains("Exec=\"/opt/kel mori/kelmori\"\n")) << entry.constData();
  // kelmori's icon; once the program is removed the desktop skips the entry.
  EXPECT_TRUE(entry.contains("\nIcon=kelmori\n")) << entry.constData();
  EXPECT_TRUE(entry.contains("\nTryExec=/opt/kel mori/kelmori\n")) << entry.constData();
  reg->remove(HKEY_CURRENT_USER, run, QStringLiteral("kelmori"));
  EXPECT_FALSE(QFile::exists(autostartEntryPath()));
}

TEST_F(RegistryTest, CartoonScriptCommandBecomesTheDesktopsAssociation) {
  // The MIME files go below this data folder, while mimeapps.list is written to the configuration
  // folder set by the fixture. Both lie inside dir.
  EnvGuard data{"XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toLocal8Bit()};
  const QString program = QStringLiteral("/opt/kel mori/Zantor");
  EXPECT_FALSE(scriptFileTypeInstalled(program));
  // The empty value name addresses the key's default value. The quoted program is taken out of the
  // command, and its "%1" appears as "%f" in the desktop entry.
  ASSERT_TRUE(reg->set(HKEY_CLASSES_ROOT, QStringLiteral("ztkfile\\Shell\\Open\\Command"), QString(),
                       u'"' + program + QStringLiteral("\" %1")));
  EXPECT_TRUE(scriptFileTypeInstalled(program));
  // The check is tied to one program path: an association made for another copy does not count as
  // installed.
  EXPECT_FALSE(scriptFileTypeInstalled(QStringLiteral("/elsewhere/Zantor")));
  EXPECT_TRUE(readAll(scriptMimePackagePath()).contains("<glob pattern=\"*.ztk\"/>"));
  EXPECT_TRUE(readAll(scriptDesktopEntryPath()).contains("Exec=\"/opt/kel mori/Zantor\" %f\n"));
  EXPECT_TRUE(readAll(scriptDesktopEntryPath()).contains("\nTryExec=/opt/kel mori/Zantor\n"));
  EXPECT_TRUE(readAll(scriptDesktopEntryPath()).contains("\nIcon=kelmori\n"));
  EXPECT_TRUE(readAll(scriptMimePackagePath()).contains("<icon name=\"kelmori-zantora-script\"/>"));
  // Desktops look file patterns up in globs2, not in the package file, so the pattern has to show
  // up here after set() and be gone after the keys are removed.
  EXPECT_TRUE(readAll(dir.path() + QStringLiteral("/data/mime/globs2")).contains(kScriptMimeType.toUtf8() + ":*.ztk"));
  EXPECT_TRUE(readAll(dir.path() + QStringLiteral("/mimeapps.list"))
                  .contains(kScriptMimeType.toUtf8() + "=kelmori-zantor.desktop"));
  // Removing the keys (as the uninstaller does) removes the association.
  reg->removeKey(HKEY_CLASSES_ROOT, QStringLiteral(".ztk"));
  reg->removeKey(HKEY_CLASSES_ROOT, QStringLiteral("ztkfile"));
  EXPECT_FALSE(QFile::exists(scriptMimePackagePath()));
  EXPECT_FALSE(QFile::exists(scriptDesktopEntryPath()));
  EXPECT_FALSE(reg->get(HKEY_CLASSES_ROOT, QStringLiteral("ztkfile\\Shell\\Open\\Command"), QString()));
  EXPECT_FALSE(readAll(dir.path() + QStringLiteral("/data/mime/globs2")).contains("*.ztk"));
}

TEST_F(RegistryTest, SystemAnswersTheFoldersItKnows) {
  ProgramFolder folder(false);
  // Nothing was set beforehand, so these values are worked out on request. HELPDIR is the program
  // folder with a slash at its end, and BootDir is the root folder.
  EXPECT_EQ(reg->get(HKEY_CLASSES_ROOT, QStringLiteral("TypeLib\\{A7B93C73-7B81-11D0-AC5F-00C04FD97575}\\2.0\\HELPDIR"), QString())
                .value_or(QString()),
            folder.path() + u'/');
  EXPECT_EQ(reg->get(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Setup"), QStringLiteral("BootDir"))
                .value_or(QString()),
            QStringLiteral("/"));
}

TEST(SystemInfoTest, NamesAndFolders) {
  ProgramFolder folder(false);
  auto sys = SystemInfo::createReal();
  EXPECT_FALSE(sys->userName().isEmpty());
  EXPECT_FALSE(sys->computerName().isEmpty());
  EXPECT_EQ(sys->programFolder(), folder.path());
  EXPECT_EQ(programFile(QStringLiteral("kelmori.ini")), folder.path() + QStringLiteral("/kelmori.ini"));
  // The Windows folder stands for the program folder in any case, but only as a whole path
  // component. "c:\windows\Chars\Peedy.acs" lands in Chars below the program folder, while
  // "c:\windowsx\a" just loses its drive and becomes "/windowsx/a". A path that is already local
  // comes back unchanged.
  struct Case {
    const char* stored;
    QString expected;
  } cases[] = {
      {"c:\\windows\\Chars\\Peedy.acs", folder.path() + QStringLiteral("/Chars/Peedy.acs")},
      {"C:\\WINDOWS", folder.path()},
      {"c:\\windowsx\\a", QStringLiteral("/windowsx/a")},
      {"/usr/bin/gedit", QStringLiteral("/usr/bin/gedit")},
      {"d:\\docs\\a.txt", QStringLiteral("/docs/a.txt")},
  };
  for (const Case& c : cases) EXPECT_EQ(localPath(QString::fromUtf8(c.stored)), c.expected) << c.stored;
}

TEST(DialogsDouble, AnswersFromScriptAndRecordsWhatWasAsked) {
  ScriptedDialogs sd;
  Dialogs& d = sd;  // callers use the interface, with its default arguments
  // Answers are queued before the questions are asked, and each one serves a single question. The
  // second message and the second input below therefore find the script empty.
  sd.answer(AnswerNo);
  sd.type(QStringLiteral("secret"));
  EXPECT_EQ(d.message(QStringLiteral("Delete?"), QStringLiteral("Confirm"), Buttons::YesNo), AnswerNo);
  EXPECT_EQ(d.input(QStringLiteral("Enter Control Panel Password"), QStringLiteral("Password Protected"), {}, true),
            std::optional<QString>(QStringLiteral("secret")));
  EXPECT_EQ(d.message(QStringLiteral("Done"), kAppTitle, Buttons::YesNoCancel), AnswerYes);  // script empty: first button
  // No value means Cancel, which a caller can tell apart from an empty text that was confirmed.
  EXPECT_EQ(d.input(QStringLiteral("Name"), QStringLiteral("T")), std::nullopt);            // script empty: Cancel
  // Messages and inputs share one list in the order they were asked, so index 1 is the password
  // prompt. messages() picks out the message texts only.
  ASSERT_EQ(sd.asked.size(), 4u);
  EXPECT_TRUE(sd.asked[1].password);
  EXPECT_EQ(sd.messages(), (std::vector<QString>{QStringLiteral("Delete?"), QStringLiteral("Done")}));
}

TEST(PasswordHashTest, HashesVerifyAndTellThemselvesApart) {
  const QString h = hashPassword(QStringLiteral("Pa ss\u00fc"));
  EXPECT_TRUE(isPasswordHash(h));
  EXPECT_FALSE(h.contains(QStringLiteral("Pa ss")));
  EXPECT_TRUE(verifyPassword(h, QStringLiteral("Pa ss\u00fc")));
  EXPECT_FALSE(verifyPassword(h, QStringLiteral("pa ss\u00fc")));
  // Two hashes of the same password differ, so comparing hash strings cannot check a password;
  // verifyPassword() has to do it.
  EXPECT_NE(hashPassword(QStringLiteral("x")), hashPassword(QStringLiteral("x")));  // salted
  EXPECT_FALSE(isPasswordHash(QStringLiteral("abc")));
  // The stored and the typed text are equal here and verification still fails. isPasswordHash() is
  // what tells a plain stored value from a hash.
  EXPECT_FALSE(verifyPassword(QStringLiteral("abc"), QStringLiteral("abc")));  // a plain value is no hash
}

}  // namespace
