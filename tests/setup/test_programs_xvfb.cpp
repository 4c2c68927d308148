// The real `update` and `klinstall` under a private Xvfb, driven by keys as a
// user drives them: the updater fetches a newer signed package from a real
// HTTPS server, starts it and records its version; the uninstaller refuses a
// user who did not install kelmori and changes nothing.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "TestHelpers.h"
#include "Xvfb.h"
#include "platform/IniFile.h"
#include "support/UpdateServer.h"
#include "support/XdoTool.h"

namespace {

using testing_support::pumpUntil;
using testing_support::readAll;
using testing_support::writeAll;

const QString kUpdate = QStringLiteral(KELMORI_PROGRAM_DIR "/update");
const QString kKlinstall = QStringLiteral(KELMORI_PROGRAM_DIR "/klinstall");

// Each test drives one program, held in proc_, through its windows on a private display. proc_ is
// declared last and so is destroyed before the display and the folders it uses.
class ProgramsXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.ok()) << "Xvfb did not start";
    ::chmod(QFile::encodeName(runtime_.path()).constData(), 0700);
  }
  void TearDown() override {
    // Reached with a live process when an assertion ended the test before the program was closed.
    if (proc_.state() != QProcess::NotRunning) {
      proc_.kill();
      proc_.waitForFinished(5000);
    }
  }
  void start(const QString& program, const QStringList& args = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELMORI_HOME", folder_.path());
    env.insert("KELMORI_LAUNCH_LOG", folder_.file("launch.log"));
    env.insert("XDG_CONFIG_HOME", xdg_.path() + "/config");
    env.insert("XDG_DATA_HOME", xdg_.path() + "/data");
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    env.insert("DISPLAY", x_.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    // With these two unset, the server and its certificate authority have to come from config.ini,
    // where the updater test writes them, and not from the tester's environment.
    env.remove("KELMORI_UPDATE_SERVER");
    env.remove("KELMORI_UPDATE_CA");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    proc_.setProcessEnvironment(env);
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc_.start(program, args);
    ASSERT_TRUE(proc_.waitForStarted(10000));
  }

  testx::XvfbServer x_;
  testing_support::ProgramFolder folder_;
  QTemporaryDir xdg_, runtime_;
  QProcess proc_;
};

TEST_F(ProgramsXvfb, UpdaterStartsANewerSignedPackageAndRecordsIt) {
  update_test::Keys keys;
  ASSERT_TRUE(keys.ok());
  update_test::Server server(keys, true);
  ASSERT_TRUE(server.ok());
  // The package leaves a file next to itself when it runs, which proves both that it was started
  // and that it was stored in the program folder.
  const QByteArray package = "#!/bin/sh\ntouch \"$(dirname \"$0\")/package.ran\"\n";
  server.put("files/kelmori-2.0.run", package);
  // The hash is taken from the very bytes the server hands out. Changing the package text
  // therefore needs no other edit, but the hash must be computed after it.
  const QByteArray ini = "[update]\r\nVersion=2.0\r\nDescription=Better ears\r\nURL=" + server.base().toUtf8() +
                         "/files/kelmori-2.0.run\r\nSHA256=" +
                         QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex() + "\r\n";
  server.put("update/version.ini", ini);
  // The signature covers the exact bytes of the description, CR LF included, so it can only be
  // made once the text is complete.
  server.put("update/version.ini.sig", keys.sign(ini));
  platform::IniFile(folder_.file("config.ini"))
      .apply({{"Main", "UpdateServer", server.base()},
              {"Main", "PublicKey", keys.publicKey()},
              {"Main", "CAFile", keys.file("ca.pem")}});

  start(kUpdate);
  const QString title = "Kelmora - Version Updater";
  const QString main = xdo::waitWindow(x_.display(), title);
  ASSERT_FALSE(main.isEmpty()) << "the updater's window did not appear";
  xdo::press(x_.display(), main, {"Return"});  // Start
  // All of the updater's windows share one title. The windows already seen are passed along so
  // that the search finds the new one and not the main window again.
  const QString question = xdo::waitWindow(x_.display(), title, {main});
  ASSERT_FALSE(question.isEmpty()) << "no update was offered";
  xdo::press(x_.display(), question, {"Return"});  // Yes
  ASSERT_TRUE(pumpUntil([&] { return QFile::exists(folder_.file("package.ran")); }, 60000)) << "the package did not run";
  const QString done = xdo::waitWindow(x_.display(), title, {main, question});
  ASSERT_FALSE(done.isEmpty());
  xdo::press(x_.display(), done, {"Return"});  // "Update Successfully!"
  ASSERT_TRUE(proc_.waitForFinished(60000)) << "the updater did not end";
  EXPECT_EQ(proc_.exitCode(), 0);
  // The download is started under the name updatefile, not under the name it has on the server.
  EXPECT_TRUE(QString::fromUtf8(readAll(folder_.file("launch.log"))).contains("program\t" + folder_.file("updatefile")));
  // This process wrote config.ini itself before the updater, a separate process, added to it. A
  // cached copy could lack LastVersion.
  platform::IniFile::clearCache();
  EXPECT_EQ(platform::IniFile(folder_.file("config.ini")).read("Main", "LastVersion"), "2.0");
}

TEST_F(ProgramsXvfb, UninstallBySomeoneElseIsDeniedAndChangesNothing) {
  writeAll(folder_.file("install.dat"), "someone-else\r\n");
  // Stands for a registration made earlier. It is written straight to the file, with the key path
  // as the section heading, and must still be there after the refusal.
  writeAll(xdg_.path() + "/config/kelmori/registry.ini", "[HKEY_CURRENT_USER\\Software\\GenericContextMenu\\kl32]\r\nExepath=/x\r\n");
  start(kKlinstall, {"/uninstall"});
  const QString confirm = xdo::waitWindow(x_.display(), "Uninstall Kelmora");
  ASSERT_FALSE(confirm.isEmpty());
  xdo::press(x_.display(), confirm, {"space"});  // "Yes - Uninstall" has the focus
  const QString denied = xdo::waitWindow(x_.display(), "Access Denied");
  ASSERT_FALSE(denied.isEmpty()) << "no refusal was shown";
  xdo::press(x_.display(), denied, {"Return"});
  // Closing the refusal is the last key pressed; klinstall has to end by itself after it.
  ASSERT_TRUE(proc_.waitForFinished(60000)) << "klinstall did not end";
  EXPECT_EQ(readAll(folder_.file("install.dat")), QByteArray("someone-else\r\n"));
  EXPECT_TRUE(readAll(xdg_.path() + "/config/kelmori/registry.ini").contains("kl32"));
}

}  // namespace
