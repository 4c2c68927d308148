// The registry helpers and component registration, against a registry file
// and desktop folders in a temporary place.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/ComponentRegistration.h"
#include "core/RegistryText.h"
#include "platform/Registry.h"
#include "platform/Service.h"
#include "TestHelpers.h"

using namespace core;
using namespace core::RegistryText;
using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;
using testing_support::EnvGuard;
using testing_support::readAll;
using testing_support::writeAll;

namespace {

// The members are built in the order written, and that order matters: dir supplies the path,
// config and data point the environment into it, and only then is the registry file's path worked
// out for guard. They go in reverse, so the registry is dropped before the environment is restored
// and the folder deleted.
class RegistryTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  EnvGuard config{"XDG_CONFIG_HOME", dir.path() + QStringLiteral("/config")};
  EnvGuard data{"XDG_DATA_HOME", dir.path() + QStringLiteral("/data")};
  testing_support::ProgramFolder folder{false};
  platform::ScopedService<platform::Registry> guard{platform::makeFileRegistry(platform::registryFilePath())};
};

TEST_F(RegistryTest, SaveCreatesEveryMissingKeyAndReadsBack) {
  const QString key = QStringLiteral("Software\\Tarnkel\\prog1");
  // QString() equals an empty text, so a missing value and an empty one look alike in these
  // checks.
  EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, key, QStringLiteral("LexiconAddon")), QString());
  SaveRegString(HKEY_LOCAL_MACHINE, key, QStringLiteral("LexiconAddon"), QStringLiteral("Yes"));
  EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, key, QStringLiteral("LexiconAddon")), QStringLiteral("Yes"));
  // Another root is another place.
  EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, key, QStringLiteral("LexiconAddon")), QString());
  // The registry file is real and holds the value.
  EXPECT_TRUE(readAll(platform::registryFilePath()).contains("LexiconAddon=Yes"));
  // A fresh registry on the same file sees it.
  EXPECT_EQ(platform::makeFileRegistry(platform::registryFilePath())
                ->get(HKEY_LOCAL_MACHINE, key, QStringLiteral("LexiconAddon"))
                .value_or(QString()),
            QStringLiteral("Yes"));
}

TEST_F(RegistryTest, TextUpToTheFirstZeroCharacter) {
  // Values with a zero character are never written by the program; one that
  // another writer left reads up to that character.
  static const char file[] = "[HKEY_CURRENT_USER\\Software\\GenericContextMenu\\kl32]\r\nmenuitem=Add To\0x\r\n";
  // The length is given because the text holds a zero: sizeof file - 1 drops only the closing one,
  // while a plain pointer would end the file at "Add To".
  writeAll(platform::registryFilePath(), QByteArray(file, sizeof file - 1));
  EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, QStringLiteral("Software\\GenericContextMenu\\kl32"),
                         QStringLiteral("menuitem")),
            QStringLiteral("Add To"));
  // And writing one is refused without an error.
  SaveRegString(HKEY_CURRENT_USER, QStringLiteral("Software\\B"), QStringLiteral("v"), QStringLiteral("a") + QChar(0));
  // Nothing is stored, not even the "a" before the zero.
  EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, QStringLiteral("Software\\B"), QStringLiteral("v")), QString());
}

TEST_F(RegistryTest, DeleteOfAMissingValueChangesNothing) {
  SaveRegString(HKEY_CURRENT_USER, QStringLiteral("Software\\A"), QStringLiteral("x"), QStringLiteral("1"));
  // The whole file is compared byte by byte, so even rewriting it in another layout would fail.
  const QByteArray before = readAll(platform::registryFilePath());
  // Two ways to be missing: first the key exists without a value y, then the key itself does not
  // exist.
  DeleteRegValue(HKEY_CURRENT_USER, QStringLiteral("Software\\A"), QStringLiteral("y"));
  DeleteRegValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Missing"), QStringLiteral("x"));
  EXPECT_EQ(readAll(platform::registryFilePath()), before);
  DeleteRegValue(HKEY_CURRENT_USER, QStringLiteral("Software\\A"), QStringLiteral("x"));
  EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, QStringLiteral("Software\\A"), QStringLiteral("x")), QString());
}

TEST_F(RegistryTest, RefusedValuesRaiseNothing) {
  // A line end would inject lines into the registry file: refused quietly.
  SaveRegString(HKEY_CURRENT_USER, QStringLiteral("Software\\A"), QStringLiteral("x"), QStringLiteral("a\r\n[b]"));
  // Written as it stands, the text would give x=a followed by a section line [b]; the part before
  // the line end is not kept either.
  EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, QStringLiteral("Software\\A"), QStringLiteral("x")), QString());
  EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, QStringLiteral("b"), QString()), QString());
}

// The Run key is more than stored text: saving a value there creates the autostart entry file, and
// deleting the value removes it.
TEST_F(RegistryTest, RunValueStartsWithTheDesktop) {
  const QString run = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  SaveRegString(HKEY_CURRENT_USER, run, QStringLiteral("kelmori"), QStringLiteral("/opt/kelmori/kelmori"));
  EXPECT_TRUE(QFile::exists(platform::autostartEntryPath()));
  DeleteRegValue(HKEY_CURRENT_USER, run, QStringLiteral("kelmori"));
  EXPECT_FALSE(QFile::exists(platform::autostartEntryPath()));
}

struct RegisterCase {
  const char* file;      // name of the file to register (relative to the temp folder), "" for empty
  const char* contents;  // written there first, nullptr: no file
  // What Register returns. In the rows below 4 goes with the program's own two components, and the
  // other numbers with files it does not register.
  std::int32_t status;
};

// Uses WithParamInterface because RegistryTest already derives from testing::Test; TestWithParam
// would bring in that base a second time.
class RegisterTable : public RegistryTest, public ::testing::WithParamInterface<RegisterCase> {};

TEST_P(RegisterTable, StatusAsTheCallersExpect) {
  const RegisterCase& c = GetParam();
  QString path;
  // An empty name must leave path empty. Joined to the temp folder it would name that folder,
  // which gives 1 and not 7.
  if (*c.file) {
    path = dir.path() + u'/' + QString::fromUtf8(c.file);
    // Tests the pointer and not the text: empty.dll has "" and is created with no bytes, while
    // nullptr creates no file.
    if (c.contents) writeAll(path, c.contents);
  }
  EXPECT_EQ(ComponentRegistration().Register(path), c.status);
}

// The two system rows create no file and still expect 4, so those components are known by name and
// not by content. The ELF text is split after \x7f because E is a hex digit and would be read as
// part of the escape.
INSTANTIATE_TEST_SUITE_P(Cases, RegisterTable,
                         ::testing::Values(RegisterCase{"", nullptr, 7},
                                           RegisterCase{"missing.dll", nullptr, 1},
                                           RegisterCase{"readme.txt", "just text", 1},
                                           RegisterCase{"empty.dll", "", 1},
                                           RegisterCase{"libother.so", "\x7f" "ELF\x02\x01\x01", 2},
                                           RegisterCase{"system/kelmoritm.dll", nullptr, 4},
                                           RegisterCase{"system/LexiconControl.dll", nullptr, 4}));

// The folder exists, yet gets the same status as a missing file.
TEST_F(RegistryTest, RegisterAFolderIsNotLoadable) { EXPECT_EQ(ComponentRegistration().Register(dir.path()), 1); }

TEST_F(RegistryTest, ContextMenuEntryStartsKelmoriWithTheFile) {
  // The start-up passes the system folder and a backslash.
  EXPECT_EQ(ComponentRegistration().Register(folder.path() + QStringLiteral("/system\\kelmoritm.dll")), 4);
  const QString entry = contextMenuEntryPath();
  EXPECT_TRUE(entry.startsWith(dir.path() + QStringLiteral("/data/applications/")));
  const QString text = QString::fromUtf8(readAll(entry));
  EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
  // The quote opened after Exec= is closed after /kelmori in the next check, which keeps a program
  // path with blanks in one piece. The desktop puts the chosen file in place of %f.
  EXPECT_TRUE(text.contains(QStringLiteral("\n[Desktop Action AddToKelmori]\nName=Add To Zedod Ovudedudo\nExec=\"")));
  EXPECT_TRUE(text.contains(QStringLiteral("/kelmori\" %f\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("Actions=AddToKelmori;\n")));
  // kelmori's icon; once the program is removed the desktop skips the entry.
  EXPECT_TRUE(text.contains(QStringLiteral("\nIcon=kelmori\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\nTryExec=/")));
  // Registering again replaces the entry, it does not pile up.
  EXPECT_EQ(ComponentRegistration().Register(QStringLiteral("KELMORITM.DLL")), 4);
  // The second call used capitals and no folder; one file means it was taken for the same
  // component.
  EXPECT_EQ(QDir(dir.path() + QStringLiteral("/data/applications")).entryList(QDir::Files).size(), 1);
}

TEST_F(RegistryTest, LexiconControlIsRecorded) {
  // Nothing needs to exist at this path: the text is recorded exactly as passed, backslash
  // included, under the bare file name.
  EXPECT_EQ(ComponentRegistration().Register(QStringLiteral("/opt/k/system\\LexiconControl.dll")), 4);
  EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kComponentsKey, QStringLiteral("LexiconControl.dll")),
            QStringLiteral("/opt/k/system\\LexiconControl.dll"));
}

TEST_F(RegistryTest, UnwritableApplicationsFolderIsAnErrorStatus) {
  // A plain file in the folder's place stops the entry from being written even when the tests run
  // as root, which permission bits would not.
  writeAll(dir.path() + QStringLiteral("/data/applications"), "a file where the folder should be");
  const std::int32_t status = ComponentRegistration().Register(QStringLiteral("kelmoritm.dll"));
  // Stated apart from the exact number because 4 is what a successful registration returns, and a
  // failed write must never look like one.
  EXPECT_NE(status, 4);
  EXPECT_EQ(status, 75);
}

}  // namespace
