// kelmori installed the Linux way: `cmake --install` into a fresh prefix, then
// a user with an empty XDG_DATA_HOME starts it. The first start makes the
// user's program folder from the installed defaults, runs the post-installer
// and greets, in one go. `cpack -G DEB` makes a Debian package holding the
// same files and naming the packages kelmori needs, which lintian accepts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "TestHelpers.h"
#include "Xvfb.h"
#include "core/Utilities.h"

namespace {

using testing_support::pumpUntil;
using testing_support::readAll;

// Runs the build's own packaging tools as child processes and checks what they leave behind. One
// test installs into a temporary prefix, starts the installed program on a virtual X server with
// the user's folders redirected, and follows it through its agent log, its window and the files it
// creates. The other packs a .deb, reads its fields and file list with dpkg-deb, then hands it to
// the Debian and desktop checkers. Both work from this folder, the parent of the program folder,
// and get tool output and exit codes through runTool. Each has its own temporary folders, so
// neither depends on the other having run.
const QString kBuildDir = QFileInfo(QStringLiteral(KELMORI_PROGRAM_DIR)).absolutePath();

// Runs a program to its end and returns its output, with both streams merged so that a failure
// message shows everything. exitCode is written on every path and must not be null. A crash, a
// timeout or a program that cannot be started gives -1, so comparing with 0 covers all failures.
QString runTool(const QString& program, const QStringList& args, int* exitCode, int ms = 240000) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(ms)) {
    p.kill();
    *exitCode = -1;
    return QStringLiteral("timed out");
  }
  *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromUtf8(p.readAll());
}

TEST(Install, FreshUserGetsAProgramFolderFromTheInstalledDefaultsAndIsGreeted) {
  // The runtime folder is narrowed to 0700 below because XDG_RUNTIME_DIR must be accessible to its
  // owner alone.
  QTemporaryDir prefix, user, runtime;
  ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
  int rc = 0;
  const QString out = runTool("cmake", {"--install", kBuildDir, "--prefix", prefix.path()}, &rc);
  ASSERT_EQ(rc, 0) << out.toStdString();
  for (const char* f : {"bin/kelmori", "lib/kelmori/kelmori", "lib/kelmori/Zantor", "lib/kelmori/update",
                        "lib/kelmori/klinstall", "lib/kelmori/kelmori-modelcheck", "share/kelmori/kelmori.ini",
                        "share/kelmori/kelmori.b1k",
                        "share/kelmori/dictation.dat", "share/kelmori/config.ini", "share/kelmori/Chars/Peedy.acs",
                        "share/kelmori/help/kelmori.html", "share/kelmori/install/speechprofile",
                        "share/applications/kelmori.desktop"})
    EXPECT_TRUE(QFileInfo::exists(prefix.path() + u'/' + QLatin1String(f))) << f;
  EXPECT_FALSE(QFileInfo::exists(prefix.path() + "/share/kelmori/install.dat")) << "each user installs for themselves";

  testx::XvfbServer x;
  ASSERT_TRUE(x.ok());
  const QString data = user.path() + "/data";
  const QString folder = data + "/kelmori";
  const QString agentLog = user.path() + "/agent.log";
  QDir().mkpath(user.path() + "/audio");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // An inherited KELMORI_HOME could name another program folder; without it the folder has to come
  // from XDG_DATA_HOME, set next.
  env.remove("KELMORI_HOME");
  env.insert("XDG_DATA_HOME", data);
  env.insert("XDG_CONFIG_HOME", user.path() + "/config");
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  env.insert("KELMORI_AGENT_LOG", agentLog);
  env.insert("KELMORI_AUDIO_IN", user.path() + "/audio");
  env.insert("KELMORI_LAUNCH_LOG", user.path() + "/launch.log");
  env.insert("KELMORI_POWER", "log");
  env.insert("DISPLAY", x.display());
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.remove("DBUS_SESSION_BUS_ADDRESS");
  // Captures env by reference, so every variable must be set before the call. The returned pointer
  // owns the process, and destroying it ends a program that is still running.
  auto start = [&] {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->start(prefix.path() + "/bin/kelmori", {});
    // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which does not compile
    // in a lambda that returns the process.
    EXPECT_TRUE(p->waitForStarted(10000));
    return p;
  };

  // First start: the program folder is made, the post-installer checks the
  // components quietly (a message box would hold the start) and records
  // this user, and the same start goes on to greet.
  auto first = start();
  // The wait also ends when the program exits, so an early crash is reported at once instead of
  // after three minutes.
  const bool greeted = pumpUntil(
      [&] {
        const QString log = QString::fromUtf8(readAll(agentLog));
        return (log.contains("\tSpeak\t") && log.contains("Hello")) || first->state() == QProcess::NotRunning;
      },
      180000);
  // Because an exit ends the wait too, the state is checked again: a program that greeted and then
  // quit also fails.
  EXPECT_TRUE(greeted && first->state() == QProcess::Running) << readAll(agentLog).constData();
  // The main window is open.
  EXPECT_TRUE(pumpUntil(
      [&] {
        // The name is a regular expression; the anchors keep out windows whose titles merely
        // contain the word.
        return !testx::xdotool(x.display(), {"search", "--onlyvisible", "--name", "^Kelmora$"}).isEmpty();
      },
      60000))
      << "no main window on the screen";
  EXPECT_TRUE(QFileInfo(folder + "/kelmori.ini").isFile());
  EXPECT_TRUE(QFileInfo(folder + "/Chars/Peedy.acs").isFile());
  // Keeps just the two read bits for group and others: mode 0600 leaves 0 and passes, while 0640
  // leaves ReadGroup and fails.
  EXPECT_EQ(QFileInfo(folder + "/kelmori.ini").permissions() & (QFile::ReadOther | QFile::ReadGroup), 0)
      << "the user's settings are theirs alone";
  // The whole file is compared, so it must hold exactly one record: the user name in the local
  // encoding, ended by CR LF.
  EXPECT_EQ(readAll(folder + "/install.dat"), core::Utilities::UserName().toLocal8Bit() + "\r\n");
  // The program is still running after the greeting, so it is stopped before the X server and the
  // temporary folders go away.
  first->kill();
  first->waitForFinished(10000);
}

TEST(Install, DebianPackageHoldsTheProgramsAndNamesWhatTheyNeed) {
  QTemporaryDir out;
  int rc = 0;
  const QString log = runTool("cpack", {"-G", "DEB", "--config", kBuildDir + "/CPackConfig.cmake", "-B", out.path()}, &rc, 600000);
  ASSERT_EQ(rc, 0) << log.toStdString();
  const QStringList debs = QDir(out.path()).entryList({"kelmori_*.deb"});
  // The next step takes debs[0], so the test has to stop here if no package was made.
  ASSERT_EQ(debs.size(), 1) << log.toStdString();
  const QString deb = out.path() + u'/' + debs[0];
  const QString depends = runTool("dpkg-deb", {"-f", deb, "Depends"}, &rc);
  ASSERT_EQ(rc, 0);
  // These are substring matches, so a renamed library such as libcurl4t64 still satisfies
  // libcurl4.
  for (const char* p : {"libsodium23", "libcurl4", "libespeak-ng1", "libpocketsphinx3", "libqt6widgets6",
                        "espeak-ng-data", "pocketsphinx-en-us", "qt6-qpa-plugins", "xdg-utils"})
    EXPECT_TRUE(depends.contains(QLatin1String(p))) << p << " missing from: " << depends.toStdString();
  const QString contents = runTool("dpkg-deb", {"-c", deb}, &rc);
  ASSERT_EQ(rc, 0);
  for (const char* f : {"./usr/bin/kelmori", "./usr/lib/kelmori/update", "./usr/lib/kelmori/klinstall",
                        "./usr/lib/kelmori/Zantor", "./usr/lib/kelmori/kelmori-modelcheck",
                        "./usr/share/kelmori/kelmori.ini",
                        "./usr/share/applications/kelmori.desktop", "./usr/share/icons/hicolor/scalable/apps/kelmori.svg",
                        "./usr/share/icons/hicolor/48x48/apps/kelmori.png",
                        "./usr/share/icons/hicolor/scalable/mimetypes/kelmori-zantora-script.svg",
                        "./usr/share/metainfo/org.kelmori.kelmori.metainfo.xml", "./usr/share/doc/kelmori/copyright",
                        "./usr/share/doc/kelmori/changelog.gz", "./usr/share/man/man1/kelmori.1.gz",
                        "./usr/share/man/man1/Zantor.1.gz", "./usr/share/man/man1/update.1.gz",
                        "./usr/share/man/man1/klinstall.1.gz"})
    EXPECT_TRUE(contents.contains(QLatin1String(f))) << f;
  // install.dat records a user on that user's first start, so a packaged copy would carry a record
  // from elsewhere.
  EXPECT_FALSE(contents.contains("install.dat"));
  EXPECT_FALSE(runTool("dpkg-deb", {"-f", deb, "Maintainer"}, &rc).contains("@localhost"));

  // Debian's own checker accepts the package: no error, no warning.
  const QString lintian = runTool("lintian", {deb}, &rc, 600000);
  EXPECT_EQ(rc, 0) << lintian.toStdString();
  // Each line is scanned as well as the exit code, since lintian can print warnings and still exit
  // with 0.
  for (const QString& line : lintian.split(u'\n'))
    EXPECT_FALSE(line.startsWith(QLatin1String("E: ")) || line.startsWith(QLatin1String("W: "))) << line.toStdString();
  // Software centres read the AppStream file; the desktop entry is valid.
  const QString metainfo = runTool("appstreamcli", {"validate", "--no-net", QStringLiteral(KELMORI_SOURCE_DIR "/packaging/kelmori.metainfo.xml")}, &rc);
  EXPECT_EQ(rc, 0) << metainfo.toStdString();
  // This checks the entry in the source tree, not the copy inside the package.
  const QString entry = runTool("desktop-file-validate", {QStringLiteral(KELMORI_SOURCE_DIR "/packaging/kelmori.desktop")}, &rc);
  EXPECT_EQ(rc, 0) << entry.toStdString();
  // The validator can print warnings or hints and still exit with 0, so its output must be empty
  // too.
  EXPECT_TRUE(entry.trimmed().isEmpty()) << entry.toStdString();
}

}  // namespace
