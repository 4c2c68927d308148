// Bad settings never strand the user. A settings file kelmori cannot use is
// kept aside and the factory settings take its place; numbers out of their
// range are brought into it; a count promising more commands than the file
// holds is corrected. The table of damaged files is also started for real:
// each start ends in a repaired start or in a window that says why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <functional>

#include "TestHelpers.h"
#include "Xvfb.h"
#include "core/SettingsRepair.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Service.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using testing_support::readAll;
using testing_support::writeAll;
using ::testing::HasSubstr;

namespace {

// Drives core::repairSettingsFileAtStart and core::correctSettingValues first inside the test
// process, then through a real kelmori process on a private X server. The in-process tests work in
// a program folder made for the test and read the user's messages from scripted dialogs. The real
// starts take their damage from a table, wait for a sign of how the start ended, stop the process
// and read the settings file back. IniFile keeps a cache, so it is cleared before corrected values
// are read back.
const QString kProgram = QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori");

// Folders and hidden entries are listed too: a settings "file" that is really a folder is kept
// aside as a folder, which a filter for plain files would miss.
QStringList keptFiles(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("kelmori.ini.damaged-*")}, QDir::Files | QDir::Dirs | QDir::Hidden);
}

// The damaged settings files, each made in the program folder.
struct Damage {
  const char* name;
  std::function<void(const QString& ini)> make;
  const char* why;  // in the message
};

const Damage kDamages[] = {
    {"blank", [](const QString& ini) { writeAll(ini, ""); }, "it is empty"},
    {"blank lines", [](const QString& ini) { writeAll(ini, "\r\n  \r\n\t\r\n"); }, "it is empty"},
    {"garbage",
     [](const QString& ini) {
       // The bytes look random but are the same in each run: i = 0 gives 13, i = 1 gives 7932 %
       // 256 = 252. As 7919 is odd, 256 steps go through all byte values once, so zero bytes, line
       // ends and brackets occur, yet never the text "[Setup]".
       QByteArray bytes;
       for (int i = 0; i < 4096; ++i) bytes.append(static_cast<char>((i * 7919 + 13) % 256));
       writeAll(ini, bytes);
     },
     "no [Setup] section"},
    {"a folder", [](const QString& ini) { QDir().mkpath(ini + QStringLiteral("/inside")); }, "it is a folder"},
};

class SettingsRepair : public ::testing::Test {
 protected:
  QString ini() const { return folder.file(QStringLiteral("kelmori.ini")); }
  testing_support::ProgramFolder folder;
  std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
  // Declared after dialogs because members are initialised in that order and the guard takes the
  // pointer; on destruction the guard goes first.
  platform::ScopedService<platform::Dialogs> dialogsGuard{dialogs};
};

}  // namespace

// The rows share one folder, so each round first clears the messages, the error log and the copies
// left by the row before. Otherwise the checks for exactly one copy and one message would fail
// from the second row on.
TEST_F(SettingsRepair, ADamagedFileIsKeptAsideAndTheFactorySettingsTakeItsPlace) {
  const QByteArray factory = readAll(folder.file(QStringLiteral("kelmori.b1k")));
  for (const Damage& d : kDamages) {
    dialogs->asked.clear();
    QFile::remove(folder.file(QStringLiteral("Errors.txt")));
    for (const QString& k : keptFiles(folder.path())) {
      // A kept copy can be a folder or a file, so both ways of deleting are tried; the one that
      // does not fit does nothing.
      QDir(folder.file(k)).removeRecursively();
      QFile::remove(folder.file(k));
    }
    QFile::remove(ini());
    d.make(ini());
    EXPECT_THAT(core::settingsFileDamage(ini()).toStdString(), HasSubstr(d.why)) << d.name;
    ASSERT_TRUE(core::repairSettingsFileAtStart(ini())) << d.name;
    EXPECT_EQ(readAll(ini()), factory) << d.name;
    // Equal content is not enough: the new file must not be readable by group or others.
    EXPECT_EQ(QFileInfo(ini()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0) << d.name;
    ASSERT_EQ(keptFiles(folder.path()).size(), 1) << d.name;
    ASSERT_EQ(dialogs->messages().size(), 1u) << d.name;
    EXPECT_THAT(dialogs->messages()[0].toStdString(), HasSubstr(d.why)) << d.name;
    EXPECT_THAT(dialogs->messages()[0].toStdString(), HasSubstr(keptFiles(folder.path())[0].toStdString())) << d.name;
    EXPECT_THAT(readAll(folder.file(QStringLiteral("Errors.txt"))).toStdString(), HasSubstr("Settings file repaired"))
        << d.name;
    // The repaired file is used as it is at the next start.
    dialogs->asked.clear();
    // True is the answer both after a repair and when nothing needed one; the empty dialog list is
    // what tells the two apart.
    EXPECT_TRUE(core::repairSettingsFileAtStart(ini())) << d.name;
    EXPECT_TRUE(dialogs->asked.empty()) << d.name;
  }
}

TEST_F(SettingsRepair, WithoutAFactoryCopyTheUserIsToldWhyAndNothingIsLost) {
  writeAll(ini(), "");
  // The ASSERT also proves that the factory copy was there, so its removal is what makes the
  // repair return false below.
  ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("kelmori.b1k"))));
  EXPECT_FALSE(core::repairSettingsFileAtStart(ini()));
  ASSERT_EQ(dialogs->messages().size(), 1u);
  EXPECT_THAT(dialogs->messages()[0].toStdString(), HasSubstr("kelmori.b1k"));
  EXPECT_THAT(dialogs->messages()[0].toStdString(), HasSubstr("cannot start"));
  EXPECT_TRUE(QFileInfo::exists(ini())) << "the damaged file stays where it was";
}

struct OutOfRange {
  const char* key;
  const char* stored;
  const char* corrected;
};

// One file serves all rows, and each row leaves its corrected value behind. That value is in
// range, so the next row again finds exactly one thing to fix. Example: DVOLUME stored as 99999999
// becomes 65535, is reported with from "99999999", and a second pass reports nothing.
TEST_F(SettingsRepair, NumbersOutOfTheirRangeAreBroughtIntoItOnce) {
  const OutOfRange cases[] = {
      {"DVOLUME", "-1", "1"},          {"DVOLUME", "99999999", "65535"}, {"DPITCH", "-1", "50"},
      {"DPITCH", "99999999", "400"},   {"DSPEED", "-1", "50"},           {"DSPEED", "99999999", "250"},
      {"listeninterval", "-1", "1000"}, {"checkmin", "99999999", "99"},   {"personality", "-1", "0"},
      {"listenalways", "99999999", "1"}, {"multiuser", "7", "1"},         {"size", "0", "16"},
  };
  for (const OutOfRange& c : cases) {
    platform::IniFile::clearCache();
    platform::IniFile(ini()).write(QStringLiteral("Setup"), QString::fromLatin1(c.key), QString::fromLatin1(c.stored));
    const auto fixed = core::correctSettingValues(ini());
    platform::IniFile::clearCache();
    EXPECT_EQ(platform::IniFile(ini()).read(QStringLiteral("Setup"), QString::fromLatin1(c.key)),
              QString::fromLatin1(c.corrected))
        << c.key << "=" << c.stored;
    ASSERT_EQ(fixed.size(), 1u) << c.key << "=" << c.stored;
    EXPECT_EQ(fixed[0].from, QString::fromLatin1(c.stored));
    EXPECT_TRUE(core::correctSettingValues(ini()).empty()) << c.key << ": corrected once";
  }
  // Text that is no number is left for the start's own type check.
  platform::IniFile(ini()).write(QStringLiteral("Setup"), QStringLiteral("DVOLUME"), QStringLiteral("loud"));
  EXPECT_TRUE(core::correctSettingValues(ini()).empty());
}

// The middle of the character's 128-pixel box has to lie in the usable screen area. At 100,100 the
// box reaches to 227,227 and its middle is 163,163, so that row must stay untouched; the others
// lie far off the screen and must be reported as moved.
TEST_F(SettingsRepair, TheCharactersPositionIsKeptOnAVisibleScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    int x, y;
    bool moved;
  };
  const Case cases[] = {{100, 100, false}, {99999999, 100, true}, {100, 99999999, true}, {-5000, -5000, true}};
  for (const Case& c : cases) {
    platform::IniFile(ini()).apply({{QStringLiteral("Setup"), QStringLiteral("xxpos"), QString::number(c.x)},
                                    {QStringLiteral("Setup"), QStringLiteral("yypos"), QString::number(c.y)},
                                    {QStringLiteral("Setup"), QStringLiteral("size"), QStringLiteral("128")}});
    const auto fixed = core::correctSettingValues(ini());
    EXPECT_EQ(!fixed.empty(), c.moved) << c.x << "," << c.y;
    platform::IniFile::clearCache();
    platform::IniFile after(ini());
    const QRect box(after.read(QStringLiteral("Setup"), QStringLiteral("xxpos")).toInt(),
                    after.read(QStringLiteral("Setup"), QStringLiteral("yypos")).toInt(), 128, 128);
    EXPECT_TRUE(area.contains(box.center())) << c.x << "," << c.y << " -> " << box.x() << "," << box.y();
  }
}

// ---------------------------------------------------------------------------
// Started for real.

namespace {

// Top-level windows on the X server whose title holds text.
int windowsTitled(const QString& display, const char* text) {
  // Each call opens its own connection. If that fails the answer is -1, which the caller's "> 0"
  // test treats as no window yet.
  Display* d = XOpenDisplay(display.toLocal8Bit().constData());
  if (!d) return -1;
  int found = 0;
  // A std::function, because the lambda calls itself. It goes down from the root to any depth, so
  // a title on a nested window counts too.
  std::function<void(Window)> walk = [&](Window w) {
    XTextProperty prop{};
    if (XGetWMName(d, w, &prop) && prop.value) {
      if (QByteArray(reinterpret_cast<const char*>(prop.value)).contains(text)) ++found;
      XFree(prop.value);
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    // Xlib allocates the child list for the caller, so it stays valid during the recursion and is
    // freed after it.
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
      for (unsigned i = 0; i < n; ++i) walk(children[i]);
      if (children) XFree(children);
    }
  };
  walk(DefaultRootWindow(d));
  XCloseDisplay(d);
  return found;
}

struct RealStart {
  const char* name;
  std::function<void(const QString& ini)> make;
  // What shows the start was repaired: a text in the repaired settings file.
  const char* section;
  const char* key;
  const char* expected;
};

class SettingsRepairRealStart : public ::testing::TestWithParam<RealStart> {};

}  // namespace

TEST_P(SettingsRepairRealStart, EndsInARepairedStartOrAWindowThatSaysWhy) {
  const RealStart& c = GetParam();
  // The screen size is part of an expected value: the position row wants 1024 - 128 = 896.
  testx::XvfbServer x("1024x768x24");
  ASSERT_TRUE(x.ok());
  testing_support::ProgramFolder folder;
  // Folders of their own keep the child away from the tester's session and configuration. The
  // runtime folder is made owner-only, as the XDG specification asks of XDG_RUNTIME_DIR.
  QTemporaryDir runtime, config;
  ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
  writeAll(folder.file(QStringLiteral("install.dat")), "tester\r\n");
  const QString ini = folder.file(QStringLiteral("kelmori.ini"));
  // A baseline written before make, so that the row's damage lands on top of it.
  platform::IniFile(ini).apply({{"Setup", "RunSetup", "1"}, {"Setup", "personality", "0"}});
  c.make(ini);
  platform::IniFile::clearCache();

  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KELMORI_HOME"), folder.path());
  env.insert(QStringLiteral("KELMORI_AGENT_LOG"), folder.file(QStringLiteral("agent.log")));
  env.insert(QStringLiteral("KELMORI_LAUNCH_LOG"), folder.file(QStringLiteral("launch.log")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
  env.insert(QStringLiteral("XDG_DATA_HOME"), config.path());
  env.insert(QStringLiteral("DISPLAY"), x.display());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(kProgram, {});
  ASSERT_TRUE(p.waitForStarted(10000));

  // The character is shown (a start that went on), or a window of kelmori's
  // own tells the user (then the start waits for the answer).
  auto shown = [&] { return readAll(folder.file(QStringLiteral("agent.log"))).contains("\tShow"); };
  auto told = [&] { return windowsTitled(x.display(), "Kelmora") > 0; };
  // The wait also ends when the process is gone, so an early exit is reported at once and not
  // after 120 seconds.
  const bool settled = testing_support::pumpUntil(
      [&] { return shown() || told() || p.state() == QProcess::NotRunning; }, 120000);
  // Noted before the kill, which would make a good start look ended too.
  const bool running = p.state() == QProcess::Running;
  if (running) {
    p.kill();
    p.waitForFinished(10000);
  }
  // The checks follow the kill because ASSERT returns at once, and because the file should be read
  // with no process left to change it.
  ASSERT_TRUE(settled) << c.name << ": neither a start nor a window";
  EXPECT_TRUE(running) << c.name << ": kelmori ended (exit code " << p.exitCode() << ") without a window";
  platform::IniFile::clearCache();
  EXPECT_EQ(platform::IniFile(ini).read(QString::fromLatin1(c.section), QString::fromLatin1(c.key)),
            QString::fromLatin1(c.expected))
      << c.name;
  EXPECT_FALSE(readAll(folder.file(QStringLiteral("Errors.txt"))).isEmpty()) << c.name << ": recorded";
}

namespace {

// The lambda keeps bare pointers, so key and value must outlive the table; the string literals
// passed below do.
auto setupValue(const char* key, const char* value) {
  return [key, value](const QString& ini) {
    platform::IniFile(ini).write(QStringLiteral("Setup"), QString::fromLatin1(key), QString::fromLatin1(value));
  };
}

// The count rows reach one answer from different sides: 32767 and 99999999 promise entries that
// the file does not hold, -1 is no count at all, and all three become 0.
const RealStart kRealStarts[] = {
    // Damaged files: the factory settings (RunSetup=0 there) take their place.
    {"blank", [](const QString& ini) { writeAll(ini, ""); }, "Setup", "DVOLUME", "65535"},
    {"garbage", [](const QString& ini) { writeAll(ini, QByteArray(2048, '\x9c')); }, "Setup", "DVOLUME", "65535"},
    {"folder",
     [](const QString& ini) {
       // The baseline file exists by now, and mkpath cannot make a folder where a file stands.
       QFile::remove(ini);
       QDir().mkpath(ini);
     },
     "Setup", "DVOLUME", "65535"},
    // One number out of its range.
    {"volume_low", setupValue("DVOLUME", "-1"), "Setup", "DVOLUME", "1"},
    {"volume_high", setupValue("DVOLUME", "99999999"), "Setup", "DVOLUME", "65535"},
    {"pitch_low", setupValue("DPITCH", "-1"), "Setup", "DPITCH", "50"},
    {"speed_high", setupValue("DSPEED", "99999999"), "Setup", "DSPEED", "250"},
    {"listen_interval", setupValue("listeninterval", "-1"), "Setup", "listeninterval", "1000"},
    {"mail_interval", setupValue("checkmin", "99999999"), "Setup", "checkmin", "99"},
    // A voice row the voice list does not have: the first voice.
    {"voice_high", setupValue("voicetone", "99"), "Setup", "voicetone", "0"},
    {"voice_low", setupValue("voicetone", "-7"), "Setup", "voicetone", "0"},
    // On the 1024-pixel wide screen, the 128-pixel character at its right edge.
    {"position", setupValue("xxpos", "99999999"), "Setup", "xxpos", "896"},
    // Counts.
    {"count_high", [](const QString& ini) { platform::IniFile(ini).write("Programs", "totalprograms", "32767"); },
     "Programs", "totalprograms", "0"},
    {"count_low", [](const QString& ini) { platform::IniFile(ini).write("Macros", "Amountofentrys", "-1"); },
     "Macros", "Amountofentrys", "0"},
    {"count_huge", [](const QString& ini) { platform::IniFile(ini).write("WebSites", "Amountofsites", "99999999"); },
     "WebSites", "Amountofsites", "0"},
};

}  // namespace

// The row's name ends the test's name, so names must be unique and keep to letters, digits and
// underscores, as in "volume_low".
INSTANTIATE_TEST_SUITE_P(Table, SettingsRepairRealStart, ::testing::ValuesIn(kRealStarts),
                         [](const ::testing::TestParamInfo<RealStart>& i) { return std::string(i.param.name); });
