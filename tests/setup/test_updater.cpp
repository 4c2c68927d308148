// The version updater against a real HTTPS server on 127.0.0.1: a newer,
// signed package is downloaded, checked and started, and its version is
// recorded; anything unsigned, tampered, older, unencrypted, from an unknown
// authority, missing or too long is refused with its message, nothing is
// run and no file that was not checked is left behind.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QDir>
#include <QTcpServer>
#include <QTest>

#include "TestHelpers.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Service.h"
#include "setup/UpdateFiles.h"
#include "setup/UpdaterWindow.h"
#include "support/UpdateServer.h"

namespace {

using testing_support::EnvGuard;
using testing_support::pumpUntil;
using testing_support::readAll;
using update_test::Keys;
using update_test::Server;

// Each test publishes a signed offer on a local server, points config.ini at it, clicks the
// updater window's state button and then checks the boxes shown, the launch log, the recorded
// version and the files left behind. The fixture replaces the message boxes with scripted answers
// but keeps a real launcher, so a package that gets through really runs. That package is a shell
// script that writes its arguments to package.part beside itself and then renames it, so
// package.ran exists only once its content is complete.
const QByteArray kPackage = "#!/bin/sh\nprintf '%s' \"started $*\" > \"$(dirname \"$0\")/package.part\"\n"
    "mv \"$(dirname \"$0\")/package.part\" \"$(dirname \"$0\")/package.ran\"\n";

// What publish() spoils in the offer. Package and VersionFile change bytes after the digest or
// signature was made, NoSignature leaves the signature file off the server, and StrangerKey signs
// with a key the updater is not configured for.
enum class Tamper { None, Package, VersionFile, NoSignature, StrangerKey };
// How the server is reached. Plain starts it without TLS, UnknownAuthority gives the updater
// other.pem as its CA file, and VersionFileMissing skips publish() so that the server has nothing
// to offer.
enum class Transport { Tls, Plain, UnknownAuthority, VersionFileMissing };

class Updater : public ::testing::Test {
 protected:
  // The keys are made once per suite and shared by its tests through the static pointer. The
  // parameterised fixtures derived from this one inherit both functions, so each of those suites
  // makes and frees its own set.
  static void SetUpTestSuite() { keys_ = new Keys; }
  static void TearDownTestSuite() {
    delete keys_;
    keys_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(keys_->ok()) << "openssl could not make the test keys";
    // The cache outlives a single test, so it is emptied before the next one reads its own
    // config.ini.
    platform::IniFile::clearCache();
  }

  QString config() const { return folder_.file(QStringLiteral("config.ini")); }

  // The server's offer: version.ini naming the package's digest, signed.
  void publish(Server& server, const QString& version, Tamper tamper, const QString& packagePath = "files/new.run") {
    server.put(packagePath, kPackage);
    // The digest is always that of the genuine package, even when other bytes are served later, so
    // a swapped package fails the digest while the version file's signature still holds.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(kPackage, QCryptographicHash::Sha256).toHex());
    // The blanks around the URL and the CRLF line ends are deliberate: the download succeeds only
    // if the updater trims the value.
    QByteArray ini = QStringLiteral("[update]\r\nVersion=%1\r\nDescription=Faster listening\r\nURL=  %2/%3  \r\nSHA256=%4\r\n")
                         .arg(version, server.base(), packagePath, digest)
                         .toUtf8();
    // Signing comes before the changes below. Were the version file altered first, the signature
    // would cover the altered text and match it.
    QByteArray sig = keys_->sign(ini, tamper == Tamper::StrangerKey ? "stranger.pem" : "sign.pem");
    // 99.0 is newer than any installed version used here, so the refusal has to come from the
    // signature and not from the version comparison.
    if (tamper == Tamper::VersionFile) ini.replace("Version=" + version.toUtf8(), "Version=99.0");
    if (tamper == Tamper::Package) server.put(packagePath, kPackage + "rm -rf \"$HOME\"\n");
    server.put("update/version.ini", ini);
    if (tamper != Tamper::NoSignature) server.put("update/version.ini.sig", sig);
  }

  // Writes the settings that the updater window works from, so call it before the button is
  // clicked. An empty lastVersion means that no earlier update was recorded.
  void configure(const QString& serverBase, const QString& caFile, const QString& lastVersion = {}) {
    platform::IniFile ini(config());
    ini.apply({{"Main", "UpdateServer", serverBase},
               {"Main", "PublicKey", keys_->publicKey()},
               {"Main", "CAFile", caFile},
               {"Main", "LastVersion", lastVersion}});
  }

  // Clicks the state button and waits until `count` message boxes were shown.
  bool clickAndWait(setup::UpdaterWindow& w, size_t count) {
    w.stateButton->click();
    // The count is cumulative, because the list of shown boxes is not emptied between clicks: a
    // second click that should add one box waits for 2. Waiting for the downloader as well keeps
    // the checks that follow from running in the middle of a transfer.
    return pumpUntil([&] { return dialogs_->asked.size() >= count && !w.downloader->running(); }, 60000);
  }

  // The updater's files in the program folder, its private folder of
  // unchecked downloads included.
  std::string leftovers() const {
    // Hidden entries must be asked for explicitly, or the .update-* folders would go unseen. QDir
    // sorts by name, so the joined text has a fixed order, such as "updatefile,version.ini", and
    // is empty when nothing matches.
    return QDir(folder_.path())
        .entryList({"version.ini*", "updatefile*", "*.part-*", ".update-*"}, QDir::AllEntries | QDir::Hidden)
        .join(u',')
        .toStdString();
  }

  QString launches() const { return QString::fromUtf8(readAll(folder_.file("launch.log"))); }
  bool packageRan() const { return QFile::exists(folder_.file("package.ran")); }
  QString lastVersion() const {
    // Without this the value could come from the cache and not from what the updater wrote to
    // disk.
    platform::IniFile::clearCache();
    return platform::IniFile(config()).value("Main", "LastVersion").value_or(QString());
  }

  static Keys* keys_;
  // Must stay ahead of launchLog_, whose initialiser asks it for a path; members are initialised
  // in the order of declaration.
  testing_support::ProgramFolder folder_;
  EnvGuard launchLog_{"KELMORI_LAUNCH_LOG", folder_.file("launch.log")};
  // Keeps a server or CA setting in the developer's own environment from mixing with the values
  // configure() writes.
  EnvGuard noServerEnv_{"KELMORI_UPDATE_SERVER", QByteArray()};
  EnvGuard noCaEnv_{"KELMORI_UPDATE_CA", QByteArray()};
  std::shared_ptr<platform::ScriptedDialogs> dialogs_ = std::make_shared<platform::ScriptedDialogs>();
  // Declared after dialogs_, which it installs as the dialog service, and therefore withdrawn
  // before that pointer is released.
  platform::ScopedService<platform::Dialogs> dialogsGuard_{dialogs_};
  platform::ScopedService<platform::Launcher> launcher_{platform::Launcher::createReal()};
};
Keys* Updater::keys_ = nullptr;

TEST_F(Updater, NewerSignedPackageIsStartedAndRecorded) {
  Server server(*keys_, true);
  ASSERT_TRUE(server.ok());
  // Installed 1.9 (recorded by an earlier update); the server has 1.10.
  configure(server.base(), keys_->file("ca.pem"), "1.9");
  publish(server, "1.10", Tamper::None);
  dialogs_->answer(platform::AnswerYes);
  setup::UpdaterWindow w;
  w.show();
  // Two boxes are due: the question, answered Yes by the script, and then the report of success.
  ASSERT_TRUE(clickAndWait(w, 2)) << dialogs_->messages().size();
  const auto& asked = dialogs_->asked;
  EXPECT_EQ(asked[0].text, "The new version is 1.10, \r\nFaster listening\r\n\r\nDo you want to update to the new version?");
  EXPECT_EQ(asked[0].buttons, platform::Buttons::YesNo);
  EXPECT_EQ(asked[0].title, "Kelmora - Version Updater");
  EXPECT_EQ(asked[1].text, "Update Successfully!");
  EXPECT_EQ(asked[1].icon, platform::Icon::Information);
  // The package was started as a program, from the program folder.
  EXPECT_TRUE(launches().contains("program\t" + folder_.file("updatefile"))) << launches().toStdString();
  // The package runs as a process of its own, so its result may appear some time after the updater
  // has finished.
  ASSERT_TRUE(pumpUntil([&] { return packageRan(); }, 20000));
  // The blank at the end shows that the package got no arguments, since "$*" expanded to nothing.
  EXPECT_EQ(readAll(folder_.file("package.ran")), QByteArray("started "));
  EXPECT_EQ(lastVersion(), "1.10");
  EXPECT_FALSE(w.isVisible()) << "the updater ends after starting the package";
  EXPECT_TRUE(server.requests().contains("/update/version.ini"));
  EXPECT_TRUE(server.requests().contains("/update/version.ini.sig"));
  // Nothing half-downloaded or unchecked is left behind: the signed version
  // file and the checked package only.
  EXPECT_EQ(leftovers(), "updatefile,version.ini");

  // The same update is not offered again.
  dialogs_->asked.clear();
  // A fresh window has to pick up the 1.10 recorded by the first one; the server still offers
  // 1.10, which is no longer newer.
  setup::UpdaterWindow again;
  ASSERT_TRUE(clickAndWait(again, 1));
  EXPECT_EQ(dialogs_->asked[0].text, "There is no new version on server!");
}

struct RefusalCase {
  const char* name;
  Transport transport;
  Tamper tamper;
  const char* version;
  std::vector<const char*> says;  // parts of the one message shown
  bool packageFetched;             // the package itself was downloaded
};

// Found by GoogleTest through argument-dependent lookup, so a failing case is reported by its name
// and not as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class UpdaterRefuses : public Updater, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(UpdaterRefuses, WithItsMessageAndRunsNothing) {
  const RefusalCase& c = GetParam();
  Server server(*keys_, c.transport != Transport::Plain);
  ASSERT_TRUE(server.ok());
  configure(server.base(), keys_->file(c.transport == Transport::UnknownAuthority ? "other.pem" : "ca.pem"));
  if (c.transport != Transport::VersionFileMissing) publish(server, c.version, c.tamper);
  dialogs_->answer(platform::AnswerYes);
  setup::UpdaterWindow w;
  // With the package fetched there is the question and then the failure; otherwise the first
  // message is already the refusal.
  const size_t expected = c.packageFetched ? 2 : 1;
  ASSERT_TRUE(clickAndWait(w, expected));
  ASSERT_TRUE(pumpUntil([&] { return !w.downloader->running(); }, 10000));
  // clickAndWait() is content with more boxes than asked for, so the exact number is checked here.
  ASSERT_EQ(dialogs_->asked.size(), expected);
  const QString said = dialogs_->asked.back().text;
  for (const char* part : c.says) EXPECT_TRUE(said.contains(QString::fromUtf8(part))) << said.toStdString();
  // Being up to date is an ordinary answer and not a failure, so the error icon is not required
  // for it.
  if (!c.says.empty() && QString::fromUtf8(c.says[0]) != "There is no new version on server!")
    EXPECT_EQ(dialogs_->asked.back().icon, platform::Icon::Critical);
  EXPECT_FALSE(launches().contains("program")) << launches().toStdString();
  EXPECT_FALSE(QFile::exists(folder_.file("updatefile")));
  // Gives a package started by mistake time to leave its mark before its absence is checked.
  QTest::qWait(200);
  EXPECT_FALSE(packageRan());
  EXPECT_TRUE(lastVersion().isEmpty());
  EXPECT_EQ(w.state(), "GetNewVersionInfo");
  EXPECT_EQ(w.stateButton->text(), "Start");
  // An empty request list means the updater turned the address down before asking the server for
  // anything.
  if (c.transport == Transport::Plain) EXPECT_TRUE(server.requests().isEmpty()) << "nothing is fetched over plain HTTP";
  if (!c.packageFetched) EXPECT_FALSE(server.requests().contains("/files/new.run"));
  // Only a version file whose signature checked stays; nothing else does.
  const bool signedOffer = QString::fromUtf8(c.says[0]) == "There is no new version on server!" || c.tamper == Tamper::Package;
  // In the TamperedPackage case the version file was genuine and stays, while the package that
  // failed its digest is gone.
  EXPECT_EQ(leftovers(), signedOffer ? "version.ini" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdaterRefuses,
    ::testing::Values(
        RefusalCase{"TamperedPackage", Transport::Tls, Tamper::Package, "2.0",
                    {"Can't download the new Version", "does not match the signed update information"}, true},
        RefusalCase{"TamperedVersionFile", Transport::Tls, Tamper::VersionFile, "2.0",
                    {"signature check", "does not match its signature"}, false},
        RefusalCase{"UnsignedVersionFile", Transport::Tls, Tamper::NoSignature, "2.0",
                    {"Can't get updating message", "not signed", "404"}, false},
        RefusalCase{"SignedByAnotherKey", Transport::Tls, Tamper::StrangerKey, "2.0",
                    {"signature check", "does not match its signature"}, false},
        RefusalCase{"PlainHttp", Transport::Plain, Tamper::None, "2.0",
                    {"Can't get updating message", "secure connection (https)"}, false},
        RefusalCase{"UnknownAuthority", Transport::UnknownAuthority, Tamper::None, "2.0",
                    {"Can't get updating message", "certificate could not be verified"}, false},
        RefusalCase{"VersionFileMissing", Transport::VersionFileMissing, Tamper::None, "2.0",
                    {"Can't get updating message", "The server answered 404"}, false},
        RefusalCase{"OlderVersion", Transport::Tls, Tamper::None, "1.3.99", {"There is no new version on server!"}, false},
        RefusalCase{"SameVersion", Transport::Tls, Tamper::None, "1.4.9.0", {"There is no new version on server!"}, false}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

TEST_F(Updater, NoThenUpdateLaterAndAbortGoesBack) {
  Server server(*keys_, true);
  ASSERT_TRUE(server.ok());
  configure(server.base(), keys_->file("ca.pem"));
  publish(server, "3.1", Tamper::None);
  dialogs_->answer(platform::AnswerNo);
  setup::UpdaterWindow w;
  ASSERT_TRUE(clickAndWait(w, 1));
  // Answering No does not discard the checked offer: the window keeps it and the button changes
  // from Start to Update.
  EXPECT_EQ(w.state(), "BeginUpdate");
  EXPECT_EQ(w.stateButton->text(), "Update");
  EXPECT_FALSE(w.busyIndicator->isVisibleTo(&w));
  EXPECT_FALSE(server.requests().contains("/files/new.run"));

  // "Update" fetches the package without asking again.
  ASSERT_TRUE(clickAndWait(w, 2));
  // The second box overall is already the success message, which shows that no second question
  // came between.
  EXPECT_EQ(dialogs_->asked[1].text, "Update Successfully!");
  EXPECT_EQ(lastVersion(), "3.1");
  EXPECT_TRUE(pumpUntil([&] { return packageRan(); }, 20000));
}

TEST_F(Updater, AbortWhileCheckingReturnsToStart) {
  // What an updater ended in the middle of a download left goes at the next start.
  QDir().mkpath(folder_.file(".update-unchecked-a1b2c3"));
  testing_support::writeAll(folder_.file(".update-unchecked-a1b2c3/updatefile"), "half a package");
  setup::UpdaterWindow w;
  // Constructing the window is enough to clear the old download folder; no click has happened yet.
  EXPECT_EQ(leftovers(), "");
  EXPECT_EQ(w.state(), "GetNewVersionInfo");
  // A server that accepts and never answers.
  QTcpServer silent;
  // No port is given, so the system picks a free one. Nothing ever answers the TLS handshake,
  // which holds the updater in its checking state for as long as the test needs.
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  configure(QStringLiteral("https://127.0.0.1:%1").arg(silent.serverPort()), keys_->file("ca.pem"));
  w.stateButton->click();
  EXPECT_EQ(w.state(), "GetingNewVersion");
  EXPECT_EQ(w.stateButton->text(), "Abort");
  EXPECT_TRUE(w.busyIndicator->isVisibleTo(&w));
  // The same button now aborts. The state returns at once, but the downloader may take longer to
  // stop, hence the wait before looking for leftovers.
  w.stateButton->click();
  EXPECT_EQ(w.state(), "GetNewVersionInfo");
  EXPECT_EQ(w.stateButton->text(), "Start");
  ASSERT_TRUE(pumpUntil([&] { return !w.downloader->running(); }, 20000));
  EXPECT_EQ(leftovers(), "");
}

// Downloads longer than the updater accepts, announced or not, are refused
// before more is written: the version file beyond 64 KiB, the package beyond
// its limit.
struct TooLongCase {
  const char* name;
  bool versionFile;   // the version file is endless (else the package is too long)
  bool announced;     // the server announces the length
  const char* says;
};

void PrintTo(const TooLongCase& c, std::ostream* os) { *os << c.name; }

// Reuses the whole Updater fixture and adds a TooLongCase as the parameter of each run.
class UpdaterTooLong : public Updater, public ::testing::WithParamInterface<TooLongCase> {};

TEST_P(UpdaterTooLong, IsRefusedBeforeMoreIsWritten) {
  const TooLongCase& c = GetParam();
  Server server(*keys_, true);
  ASSERT_TRUE(server.ok());
  // 3 MiB, well above the 1 MiB limit set on the window below.
  const QByteArray big(3 * 1024 * 1024, 'z');
  const QString packagePath = c.announced ? QStringLiteral("files/big.run") : QStringLiteral("endless/new.run");
  publish(server, "2.0", Tamper::None, c.versionFile ? QStringLiteral("files/new.run") : packagePath);
  // Replaces the small package that publish() put under the same path. The signed digest no longer
  // fits either, so the check for "larger than expected" is what shows that the length caused the
  // refusal.
  if (c.announced) server.put(packagePath, big);
  // The extra path segment sends the request for the version file to the endless part of the
  // server, and not to the file that publish() stored.
  configure(c.versionFile ? server.base() + "/endless" : server.base(), keys_->file("ca.pem"));
  dialogs_->answer(platform::AnswerYes);
  setup::UpdaterWindow w;
  // Lowers the package limit so that a few megabytes are enough to pass it; it has to be set
  // before the click that starts the download.
  w.PackageMax = 1024 * 1024;
  // A version file that is too long fails before there is anything to ask, while a package that is
  // too long fails only after the question was answered Yes.
  const size_t expected = c.versionFile ? 1 : 2;
  ASSERT_TRUE(clickAndWait(w, expected)) << dialogs_->asked.size();
  ASSERT_EQ(dialogs_->asked.size(), expected);
  const QString said = dialogs_->asked.back().text;
  EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << said.toStdString();
  EXPECT_TRUE(said.contains("larger than expected")) << said.toStdString();
  EXPECT_FALSE(launches().contains("program")) << launches().toStdString();
  EXPECT_FALSE(packageRan());
  EXPECT_TRUE(lastVersion().isEmpty());
  // The package cases keep the version file, whose signature was good; an endless version file
  // leaves nothing.
  EXPECT_EQ(leftovers(), c.versionFile ? "" : "version.ini");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdaterTooLong,
    ::testing::Values(TooLongCase{"EndlessVersionFile", true, false, "Can't get updating message"},
                      TooLongCase{"EndlessPackage", false, false, "Can't download the new Version"},
                      TooLongCase{"AnnouncedBigPackage", false, true, "Can't download the new Version"}),
    [](const ::testing::TestParamInfo<TooLongCase>& i) { return std::string(i.param.name); });

TEST(UpdaterVersions, CompareNumberByNumber) {
  struct Case {
    const char* candidate;
    const char* installed;
    bool newer;
  };
  const Case cases[] = {
      {"1.10", "1.9", true},   {"1.9", "1.10", false}, {"1.4.10", "1.4.9", true}, {"1.4.9", "1.4.9", false},
      {"1.4.9.0", "1.4.9", false}, {"2", "1.99.99", true}, {"1.5", "1.4.9", true}, {"", "1.0", false},
      {"1.x", "1.0", false},  {"1..2", "1.0", false},  {" 1.1 ", "1.0", true},  {"-1", "0", false},
      {"99999999999999999999", "1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(setup::isNewerVersion(c.candidate, c.installed), c.newer) << c.candidate << " vs " << c.installed;
}

// A recorded version counts only when it is newer than the build, so a stale 1.0 is ignored and
// 1.10 wins. These figures hold only while the build's version lies between the two; a build
// beyond 1.10 needs a higher number here.
TEST(UpdaterVersions, InstalledVersionIsTheBuildsUnlessAnUpdateRecordedANewerOne) {
  setup::UpdateSettings s;
  s.lastVersion = "1.0";
  EXPECT_EQ(setup::installedVersion(s), setup::buildVersion());
  s.lastVersion = "1.10";
  EXPECT_EQ(setup::installedVersion(s), "1.10");
  EXPECT_EQ(setup::buildVersion(), QStringLiteral("%1.%2.%3").arg(KELMORI_VERSION_MAJOR).arg(KELMORI_VERSION_MINOR).arg(KELMORI_VERSION_REVISION));
}

}  // namespace
