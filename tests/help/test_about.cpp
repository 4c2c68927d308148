// kelmori's about box: opened by name, its version and task pane, the links
// it opens (only web and e-mail addresses, through the launcher) and the
// system-information program in each of its cases.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>

#include "TestHelpers.h"
#include "core/ErrorReport.h"
#include "core/FormRegistry.h"
#include "help/AboutWindow.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Service.h"
#include "platform/SysInfoLauncher.h"
#include "platform/TaskPane.h"

namespace {

// Opens the about box through the form registry, clicks its task pane items and reads what reached
// a recording launcher and scripted dialogs, so no browser or program is really started. The
// settings behind the items are written to config.ini in a temporary folder and are read at the
// click, which lets one open window serve a whole table of cases. A click is expected to end in
// one launch or one message; a start that fails goes to the error log instead.
class AboutBox : public ::testing::Test {
 protected:
  // The registry is shared by the whole process, so it is emptied first, then the about form is
  // provided, and then the registry is filled. TearDown empties it again while the launcher and
  // dialogs of the fixture are still installed.
  void SetUp() override {
    core::resetFormRegistryForTests();
    help::provideAboutForm();
    core::fillFormRegistry();
  }
  void TearDown() override { core::resetFormRegistryForTests(); }

  // Gives nullptr when no form of that name is loaded or when it is of another type, which the
  // tests check before they use it.
  help::AboutWindow* open() {
    core::loadForm(QStringLiteral("frmAbout"));
    return dynamic_cast<help::AboutWindow*>(core::loadedForm(QStringLiteral("frmAbout")));
  }
  void setMain(const QString& key, const QString& value) {
    platform::IniFile(folder.file(QStringLiteral("config.ini"))).write(QStringLiteral("Main"), key, value);
  }

  testing_support::ProgramFolder folder;
  // This is the base of the site links: with no DonatePage set, DONATE opens this address followed
  // by /modules.php?name=Donations.
  testing_support::EnvGuard site{"KELMORI_WEBSITE", QByteArray("https://site.example")};
  std::shared_ptr<platform::RecordingLauncher> launcher = std::make_shared<platform::RecordingLauncher>();
  // Members are destroyed in reverse order, so each guard goes before the service object it was
  // given, and the folder outlasts them all.
  platform::ScopedService<platform::Launcher> launcherGuard{launcher};
  std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
  platform::ScopedService<platform::Dialogs> dialogsGuard{dialogs};
};

TEST_F(AboutBox, OpensByNameWithItsVersionAndTasks) {
  help::AboutWindow* about = open();
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->isVisible());
  EXPECT_EQ(about->windowTitle(), QStringLiteral("About Kelmora"));
  EXPECT_EQ(about->versionLabel->text(), QStringLiteral("Version 1.4.9"));
  EXPECT_EQ(about->descriptionLabel->text(), help::kKelmoriDescription);
  const auto& bars = about->taskPane->bars();
  ASSERT_EQ(bars.size(), 1);
  EXPECT_EQ(bars[0].key, QStringLiteral("ABOUT"));
  EXPECT_EQ(bars[0].title, QStringLiteral("About Kelmora"));
  EXPECT_EQ(bars[0].titleIcon, 8);
  EXPECT_TRUE(bars[0].special);
  QStringList items;
  // Each item is flattened to key, text and icon, so one comparison covers the order, the wording
  // and the icons; the first becomes "DONATE|Donate To Kelmora|32".
  for (const auto& i : bars[0].items) items << QStringLiteral("%1|%2|%3").arg(i.key, i.text).arg(i.icon);
  EXPECT_EQ(items, (QStringList{"DONATE|Donate To Kelmora|32", "AFF|Become an Affiliate|11",
                                "PARTNER|Partner With Us|11", "SUPPORT|Open Support Ticket|15",
                                "SYSINFO|System Information|43", "EXIT2MAINAB|Close This Window|20"}));

  // Opening it again brings the same window forward; Close unloads it and
  // the next opening loads it afresh.
  const QPointer<help::AboutWindow> first = about;
  EXPECT_EQ(open(), first.data());
  about->taskPane->clickItem(QStringLiteral("EXIT2MAINAB"));
  // The window is not deleted inside the click but by a later event, so events are pumped until
  // the QPointer turns null.
  testing_support::pumpUntil([&] { return first.isNull(); }, 5000);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(core::loadedForm(QStringLiteral("frmAbout")), nullptr);
  help::AboutWindow* again = open();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->versionLabel->text(), QStringLiteral("Version 1.4.9"));
}

TEST_F(AboutBox, LinksOpenOnlyWebAndMailAddresses) {
  // One row is one click: the settings present at that moment and the address that must reach the
  // launcher. A set DonatePage replaces the site link as a whole, while InfoMail is put behind
  // "mailto:".
  struct Case {
    const char* key;
    const char* donatePage;  // nullptr: not set
    const char* infoMail;
    const char* opened;      // nullptr: refused with a message
  };
  const Case cases[] = {
      {"DONATE", "https://pay.example.org/donate?to=kelmora&item=gift", nullptr,
       "https://pay.example.org/donate?to=kelmora&item=gift"},
      {"DONATE", nullptr, nullptr, "https://site.example/modules.php?name=Donations"},
      {"AFF", nullptr, nullptr, "https://site.example/modules.php?name=Affiliates"},
      {"SUPPORT", nullptr, nullptr, "https://site.example/modules.php?name=Supportsys"},
      {"PARTNER", nullptr, "partners@example.org", "mailto:partners@example.org"},
      {"PARTNER", nullptr, nullptr, "mailto:info@kelmora.com"},
      {"DONATE", "file:///etc/passwd", nullptr, nullptr},
      {"DONATE", "/usr/bin/xterm", nullptr, nullptr},
      {"DONATE", "ftp://files.example.org/give", nullptr, nullptr},
      {"DONATE", "javascript:alert(1)", nullptr, nullptr},
      {"PARTNER", nullptr, "a@example.org --new-window file:///etc/passwd", nullptr},
  };
  help::AboutWindow* about = open();
  ASSERT_NE(about, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + (c.donatePage ? c.donatePage : "") + (c.infoMail ? c.infoMail : ""));
    platform::IniFile config(folder.file(QStringLiteral("config.ini")));
    // Both keys are removed first, or a page set by an earlier row would still be there for a row
    // that expects the default.
    config.removeKey(QStringLiteral("Main"), QStringLiteral("DonatePage"));
    config.removeKey(QStringLiteral("Main"), QStringLiteral("InfoMail"));
    if (c.donatePage) setMain(QStringLiteral("DonatePage"), QString::fromUtf8(c.donatePage));
    if (c.infoMail) setMain(QStringLiteral("InfoMail"), QString::fromUtf8(c.infoMail));
    launcher->calls.clear();
    dialogs->asked.clear();
    about->taskPane->clickItem(QString::fromLatin1(c.key));
    // An accepted address gives exactly one launch of kind "document" and no message. A refused
    // one, such as an ftp page or a mail address with a space and more text behind it, gives one
    // message and no launch.
    if (c.opened) {
      ASSERT_EQ(launcher->calls.size(), 1u);
      EXPECT_EQ(launcher->calls[0].kind, QStringLiteral("document"));
      EXPECT_EQ(launcher->calls[0].program, QString::fromUtf8(c.opened));
      EXPECT_TRUE(dialogs->asked.empty());
    } else {
      EXPECT_TRUE(launcher->calls.empty());
      ASSERT_EQ(dialogs->messages().size(), 1u);
      EXPECT_TRUE(dialogs->messages()[0].contains(QStringLiteral("cannot be opened")));
    }
  }
  // A key that is not one of the items does nothing.
  launcher->calls.clear();
  dialogs->asked.clear();
  // Calls the handler directly, past the pane. Keys are compared with their case, so "donate" does
  // not match DONATE.
  about->taskItemClicked(QStringLiteral("donate"));
  EXPECT_TRUE(launcher->calls.empty());
  EXPECT_TRUE(dialogs->asked.empty());
  EXPECT_TRUE(about->isVisible());
}

TEST_F(AboutBox, SystemInformationStartsTheProgramSetOrSaysItIsUnavailable) {
  const QString program = folder.file(QStringLiteral("sysinfo-tool"));
  testing_support::writeAll(program, "#!/bin/sh\nexit 0\n");
  // The owner's execute permission is what makes this file count as a program; config.ini also
  // exists in the folder but lacks it and is reported as unavailable.
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The setting is a command line: a bare name is looked up on the search path, and quotes hold an
  // argument together. So sh -c "exit 0" starts the full path of sh with two arguments, "-c" and
  // "exit 0".
  struct Case {
    QString setting;  // empty: the key is not there
    QString started;  // empty: unavailable
    QStringList arguments;
  };
  const Case cases[] = {
      {program, program, {}},
      {QStringLiteral("sh -c \"exit 0\""), QStandardPaths::findExecutable(QStringLiteral("sh")), {"-c", "exit 0"}},
      {folder.file(QStringLiteral("missing-tool")), {}, {}},
      {QStringLiteral("no-such-system-information-program"), {}, {}},
      {folder.file(QStringLiteral("config.ini")), {}, {}},  // there, but not a program
      {QStringLiteral("  "), {}, {}},
      {{}, {}, {}},
  };
  help::AboutWindow* about = open();
  ASSERT_NE(about, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.toStdString());
    // isNull() tells the last row, which has no key at all, from the row of two blanks, which is
    // written as a value. isEmpty() is not needed for that and would not name the difference.
    if (c.setting.isNull())
      platform::IniFile(folder.file(QStringLiteral("config.ini"))).removeKey(QStringLiteral("Main"), platform::kSystemInfoKey);
    else
      setMain(platform::kSystemInfoKey, c.setting);
    launcher->calls.clear();
    dialogs->asked.clear();
    about->taskPane->clickItem(QStringLiteral("SYSINFO"));
    if (!c.started.isEmpty()) {
      ASSERT_EQ(launcher->calls.size(), 1u);
      EXPECT_EQ(launcher->calls[0].kind, QStringLiteral("program"));
      EXPECT_EQ(launcher->calls[0].program, c.started);
      EXPECT_EQ(launcher->calls[0].arguments, c.arguments);
      EXPECT_TRUE(dialogs->asked.empty());
    } else {
      EXPECT_TRUE(launcher->calls.empty());
      ASSERT_EQ(dialogs->asked.size(), 1u);
      EXPECT_EQ(dialogs->asked[0].text, QStringLiteral("System Information Is Unavailable At This Time"));
      EXPECT_EQ(dialogs->asked[0].title, platform::kAppTitle);
      EXPECT_EQ(dialogs->asked[0].buttons, platform::Buttons::Ok);
    }
  }
  // A program found that does not start is an error of the click, recorded
  // in the error log; the window stays open.
  setMain(platform::kSystemInfoKey, program);
  // The launcher still records the call but reports failure, which separates "found but not
  // started" from "unavailable".
  launcher->succeed = false;
  launcher->calls.clear();
  dialogs->asked.clear();
  about->taskPane->clickItem(QStringLiteral("SYSINFO"));
  EXPECT_EQ(launcher->calls.size(), 1u);
  EXPECT_TRUE(dialogs->asked.empty());
  const QString log = QString::fromUtf8(testing_support::readAll(core::errorLogPath()));
  // The log must name both the procedure that failed and the click handler that called it.
  EXPECT_TRUE(log.contains(QStringLiteral("frmAbout.StartSysInfo"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("vbalExplorerBarCtl30_ItemClick"))) << log.toStdString();
  EXPECT_TRUE(about->isVisible());
}

}  // namespace
