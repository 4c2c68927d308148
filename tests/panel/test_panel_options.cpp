// The option boxes: the key each stores and what else a click does.
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>

#include "TestHelpers.h"
#include "controls/Accessibility.h"
#include "controls/KeyPalette.h"
#include "core/Utilities.h"
#include "platform/Launcher.h"
#include "platform/Service.h"
#include "support/PanelFixture.h"
#include "ScaledFont.h"

using namespace paneltest;

namespace {

// Fixture for the option tests. Each test runs with the accessibility support installed and a
// recording launcher registered as the launcher service, so an opened link shows up as an entry in
// launcher->calls that a test can count.
class PanelOptions : public PanelFixture {
 protected:
  // Installed before a test body asks for the panel. Qt caches an object's accessible interface
  // once it has been made, so a widget queried earlier would keep the stock one.
  PanelOptions() { controls::installAccessibility(); }
  std::shared_ptr<platform::RecordingLauncher> launcher = std::make_shared<platform::RecordingLauncher>();
  // Must stay below launcher: members are built in declaration order, so the guard receives a
  // finished pointer, and it is destroyed first, while the launcher still exists.
  platform::ScopedService<platform::Launcher> launcherGuard{launcher};
};

// One row of the table. The box is the Qt object name given to findChild, the key is the setting
// that must read "1" after the tick and "0" after the untick.
struct OptionCase {
  const char* box;
  const char* key;
  // What else ticking / unticking did (null: nothing to check).
  std::function<bool(PanelOptions&, panel::ControlPanel&)> ticked;
  std::function<bool(PanelOptions&, panel::ControlPanel&)> unticked;
};

// All rows run on one panel, in table order, and each leaves its box unticked and its key at "0"
// for the next. Every box is ticked by a click and unticked by setValue, so both ways in must
// store the key and run the extra action.
TEST_F(PanelOptions, EachBoxStoresItsKeyAndDoesItsExtraAction) {
  const QString autostart = platform::autostartEntryPath();
  auto hasCommand = [this](const char* name) {
    return host->character(QStringLiteral("character"))->commands().item(QString::fromUtf8(name)).has_value();
  };
  // Listening switched off on purpose: the sound until it is back is forgotten.
  auto forgetsHeard = [this] {
    // Held in a local so that begin() and end() belong to the same list.
    const QStringList log = host->log();
    return std::any_of(log.begin(), log.end(), [](const QString& l) { return l.endsWith(u"\tForgetHeard"); });
  };
  const std::vector<OptionCase> cases = {
      {"Check5", "PlayGreeting", nullptr, nullptr},
      {"Check6", "Showoptions", nullptr, nullptr},
      {"Check9", "hideballon", nullptr, nullptr},
      {"Check11", "ignorechr", nullptr, nullptr},
      {"Check12", "checkmails", nullptr, nullptr},
      {"Check13", "enableshutdown", nullptr, nullptr},
      {"Check14", "mainmin", nullptr, nullptr},
      {"Check18", "Helpprompts", [](PanelOptions&, panel::ControlPanel&) { return true; }, nullptr},
      {"Check7", "Load on winstart",
       [&](PanelOptions&, panel::ControlPanel& p) {
         // Ticking must write the autostart entry, with an Exec line and the program's name;
         // unticking must remove the file, not just empty it.
         const QString entry = QString::fromUtf8(testing_support::readAll(autostart));
         return p.MailSettingsChanged && entry.contains(QStringLiteral("Exec=")) &&
                entry.contains(QStringLiteral("kelmori"));
       },
       [&](PanelOptions&, panel::ControlPanel& p) { return p.MailSettingsChanged && !QFile::exists(autostart); }},
      {"Check8", "checkpop",
       [](PanelOptions&, panel::ControlPanel& p) { return p.popServerBox->isEnabled() && p.checkMailAtStartupBox->isEnabled(); },
       [](PanelOptions&, panel::ControlPanel& p) { return !p.mailPasswordBox->isEnabled() && !p.checkMailAtStartupBox->isEnabled(); }},
      {"Check15", "listenalways",
       [&](PanelOptions&, panel::ControlPanel& p) {
         // Listening also takes over another option: the hide-balloon box is unticked and
         // disabled, and its key goes to "0". The log is not cleared between rows, so the last
         // test also requires that no earlier row logged ForgetHeard.
         return link->listenTimer && link->listeningIconOn && core::appState().ContinuousListening &&
                !p.hideBalloonBox->isEnabled() && p.hideBalloonBox->Value() == 0 && hasCommand("startlisten") &&
                hasCommand("stoplisten") && key(QStringLiteral("hideballon")) == QLatin1String("0") &&
                !forgetsHeard();
       },
       [&](PanelOptions&, panel::ControlPanel& p) {
         return !link->listenTimer && !link->listeningIconOn && !core::appState().ContinuousListening &&
                p.hideBalloonBox->isEnabled() && !hasCommand("startlisten") && !hasCommand("stoplisten") && forgetsHeard();
       }},
      {"Check17", "personality", [&](PanelOptions&, panel::ControlPanel&) { return link->chatterTimer; },
       [&](PanelOptions&, panel::ControlPanel&) { return !link->chatterTimer; }},
  };
  // Zeroed before panel() is called, because the load sets the boxes from these keys; the loop
  // then asserts that each box starts at 0.
  for (const OptionCase& c : cases) setKey(QString::fromUtf8(c.key), QStringLiteral("0"));
  // Needed by the listenalways row: while this flag is false, ticking that box does not add the
  // startlisten command.
  core::appState().MainWindowLoaded = true;
  auto& p = panel();
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.box);
    auto* box = p.findChild<panel::OptionBox*>(QString::fromUtf8(c.box));
    // ASSERT, not EXPECT, since the pointer is used on the next line. A missing box therefore ends
    // the whole test, not just its row.
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->Value(), 0);
    // Remembered for the Helpprompts row, which must leave the chatter timer as it was; the
    // personality row is the one that switches it.
    const int timerWas = link->chatterTimer;
    // A click on a disabled Qt button does nothing, so the box is enabled first in case the load
    // or an earlier row left it disabled.
    box->setEnabled(true);
    box->click();  // as the user clicks
    EXPECT_EQ(key(QString::fromUtf8(c.key)), QStringLiteral("1"));
    if (c.ticked) EXPECT_TRUE(c.ticked(*this, p)) << "ticked";
    if (QLatin1String(c.box) == QLatin1String("Check18")) EXPECT_EQ(link->chatterTimer, bool(timerWas));
    // Reset between the two halves, so that a true flag in the unticked check comes from the
    // untick and not from the tick before it.
    p.MailSettingsChanged = false;
    box->setValue(0);  // as code sets it
    EXPECT_EQ(key(QString::fromUtf8(c.key)), QStringLiteral("0"));
    if (c.unticked) EXPECT_TRUE(c.unticked(*this, p)) << "unticked";
    // Setting the value it already has runs nothing.
    setKey(QString::fromUtf8(c.key), QStringLiteral("x"));
    // "x" is a marker no box stores. If setting 0 on a box already at 0 ran the action again, the
    // key would turn from "x" to "0".
    box->setValue(0);
    EXPECT_EQ(key(QString::fromUtf8(c.key)), QStringLiteral("x"));
    // Takes the marker away again, so that later rows do not meet an "x" in a key they read.
    setKey(QString::fromUtf8(c.key), QStringLiteral("0"));
  }
}

TEST_F(PanelOptions, ListeningCommandsAreLeftToRegistrationWhileTheMainWindowLoads) {
  core::appState().MainWindowLoaded = false;
  auto& p = panel();
  // Listening itself starts even though the main window is still loading; only adding the voice
  // command is held back.
  p.continuousListeningBox->setValue(1);
  EXPECT_TRUE(link->listenTimer);
  EXPECT_FALSE(host->character(QStringLiteral("character"))->commands().item(QStringLiteral("startlisten")));
}

TEST_F(PanelOptions, UntickingThePasswordOptionsClearsTheirStoredPasswords) {
  // The keys are set before panel(), so the load finds both options ticked. The two hash texts are
  // only placeholders: nothing here verifies a password against them.
  setKey(QStringLiteral("syspassenabled"), QStringLiteral("1"));
  setKey(QStringLiteral("systextpass"), QStringLiteral("$argon2id$h"));
  setKey(QStringLiteral("sysvoicepass"), QStringLiteral("abc"));
  setKey(QStringLiteral("sysklpassenabled"), QStringLiteral("1"));
  setKey(QStringLiteral("sysklpass"), QStringLiteral("$argon2id$k"));
  auto& p = panel();
  // Both flags are already true after the load, before anything has been edited.
  EXPECT_TRUE(p.LockPasswordsChanged);
  EXPECT_TRUE(p.PanelPasswordChanged);
  p.voiceLockBox->click();
  p.protectPanelBox->click();
  // The clicks store at once, before any save. A cleared password is stored as a single blank, not
  // as an empty string.
  EXPECT_EQ(key(QStringLiteral("syspassenabled")), QStringLiteral("0"));
  EXPECT_EQ(key(QStringLiteral("systextpass")), QStringLiteral(" "));
  EXPECT_EQ(key(QStringLiteral("sysvoicepass")), QStringLiteral(" "));
  EXPECT_EQ(key(QStringLiteral("sysklpassenabled")), QStringLiteral("0"));
  EXPECT_EQ(key(QStringLiteral("sysklpass")), QStringLiteral(" "));
  EXPECT_FALSE(p.lockTextPasswordBox->isEnabled());
  EXPECT_FALSE(p.panelPasswordBox->isEnabled());
  // The Save button leaves those keys alone.
  p.save();
  EXPECT_EQ(key(QStringLiteral("sysklpass")), QStringLiteral(" "));
  EXPECT_EQ(key(QStringLiteral("syspassenabled")), QStringLiteral("0"));
}

// The shipped program folder has no "users" folder: ticking the box makes
// it, with the user's copies, before the switch is stored.
TEST_F(PanelOptions, MultiUserMakesThePerUserCopiesOnceAndAnnouncesTheRestart) {
  ASSERT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("users"))));
  const QString user = core::Utilities::UserName();
  auto& p = panel();
  // spoken() hands over what has been said and empties the list, so this call drops the lines from
  // the load.
  spoken();
  p.multiUserBox->click();
  const QString userFile = folder.file(QStringLiteral("users/") + user);
  EXPECT_EQ(platform::IniFile(ini()).read(QStringLiteral("Setup"), QStringLiteral("multiuser")), QStringLiteral("1"));
  // Both files are read by path because the switch has to be in each: the shared settings and the
  // user's own copy.
  EXPECT_EQ(platform::IniFile(userFile).read(QStringLiteral("Setup"), QStringLiteral("multiuser")),
            QStringLiteral("1"));
  // The user name goes in front of the file name: for a user "anna" the box shows
  // "annadictation.dat", and the copy lies in the users folder with the same bytes as the shared
  // file.
  EXPECT_EQ(p.dictationFileBox->text(), user + QStringLiteral("dictation.dat"));
  EXPECT_EQ(testing_support::readAll(folder.file(QStringLiteral("users/") + p.dictationFileBox->text())),
            testing_support::readAll(folder.file(QStringLiteral("dictation.dat"))));
  EXPECT_TRUE(spoken().contains(QStringLiteral("Multi user mode will take effect after you restart kelmora.")));
  p.multiUserBox->click();
  // Unticking does not write to the user's own file, which keeps its "1".
  EXPECT_EQ(platform::IniFile(userFile).read(QStringLiteral("Setup"), QStringLiteral("multiuser")),
            QStringLiteral("1"));
  p.multiUserBox->click();
  // Covers both the untick and the second tick: the restart is announced for the first tick only.
  EXPECT_TRUE(spoken().isEmpty());
}

// When the user's copies cannot be made, the switch is not stored (every
// later start would fail), the box is unticked and the user is told.
TEST_F(PanelOptions, MultiUserThatCannotBeSetUpIsNotStored) {
  // A plain file under the name "users" blocks the folder from being made, which forces the
  // failure.
  testing_support::writeAll(folder.file(QStringLiteral("users")), "not a folder\r\n");
  auto& p = panel();
  spoken();
  // Emptied so that asked[0] below is the first dialog caused by the click.
  dialogs->asked.clear();
  p.multiUserBox->click();
  EXPECT_EQ(platform::IniFile(ini()).read(QStringLiteral("Setup"), QStringLiteral("multiuser")), QStringLiteral("0"));
  EXPECT_EQ(p.multiUserBox->Value(), 0);
  ASSERT_FALSE(dialogs->asked.empty());
  EXPECT_TRUE(dialogs->asked[0].text.startsWith(QStringLiteral("Multi user mode could not be set up")))
      << dialogs->asked[0].text.toStdString();
  EXPECT_FALSE(spoken().contains(QStringLiteral("Multi user mode will take effect after you restart kelmora.")));
  // The blocking file must not have been replaced by a folder.
  EXPECT_FALSE(QFileInfo(folder.file(QStringLiteral("users"))).isDir());
}

TEST_F(PanelOptions, MailMinutesZeroBecomesOneAndEveryChangeMarksTheAccount) {
  auto& p = panel();
  p.MailSettingsChanged = false;
  // The text is corrected as soon as it is set, without a save.
  p.mailIntervalBox->setText(QStringLiteral("0"));
  EXPECT_EQ(p.mailIntervalBox->text(), QStringLiteral("1"));
  EXPECT_TRUE(p.MailSettingsChanged);
  // Only the exact text "0" is replaced; "00" stays as typed, although it is also zero as a
  // number.
  p.mailIntervalBox->setText(QStringLiteral("00"));
  EXPECT_EQ(p.mailIntervalBox->text(), QStringLiteral("00"));
}

}  // namespace

namespace {

TEST_F(PanelOptions, VoiceListSpeaksTheSampleOnlyOutsideLoads) {
  // Set before the panel loads, so the silence checked next cannot be put down to a main window
  // that is still loading.
  core::appState().MainWindowLoaded = true;
  auto& p = panel();
  EXPECT_TRUE(spoken().isEmpty());  // the load's selection says nothing
  p.voiceBox->setCurrentIndex(6);
  EXPECT_EQ(key(QStringLiteral("voicetone")), QStringLiteral("6"));
  EXPECT_EQ(spoken(), QStringList{QStringLiteral("I see dead people.")});
  // With a character reload under way, a new selection is not stored either: index 2 is chosen but
  // the key stays at "6".
  core::appState().CharacterReload = true;
  p.voiceBox->setCurrentIndex(2);
  EXPECT_EQ(key(QStringLiteral("voicetone")), QStringLiteral("6"));
}

TEST_F(PanelOptions, ListeningIntervalIsStoredAndApplied) {
  auto& p = panel();
  // Moving the slider is enough: the key and the link's interval both change without a save.
  p.listenIntervalSlider->setValue(2500);
  EXPECT_EQ(key(QStringLiteral("listeninterval")), QStringLiteral("2500"));
  EXPECT_EQ(link->listenInterval, 2500);
  // Assistive tools name the slider by its own label, not by its group.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(p.listenIntervalSlider)->text(QAccessible::Name),
            QStringLiteral("Continuous Listen Interval"));
}

// The two cartoon links and the listening tip picture are links and a
// button for every user: a tool presses them (after its request was
// answered), and their names follow their captions.
TEST_F(PanelOptions, TheCartoonLinksAndTheTipPictureArePressable) {
  auto& p = panel();
  // Opens the page that holds the links, then shows it and lets pending events run before the
  // labels are queried.
  p.taskItemClicked(QStringLiteral("CARTOON"));
  p.show();
  QApplication::processEvents();
  // Changed after the panel was built, to show that the accessible name is taken from the current
  // caption and not from a copy made at the start.
  p.downloadScriptsLink->setText(QStringLiteral("Zeichentrick-Skripte holen"));
  struct Case {
    QLabel* label;
    QAccessible::Role role;
    const char* name;
  };
  // Qt reports a bare QLabel as static text or a graphic without a press action, so the role and
  // the action checked here must come from the installed accessibility support.
  for (const Case& c : {Case{p.uploadScriptLink, QAccessible::Link, "Upload A Cartoon Script"},
                        Case{p.downloadScriptsLink, QAccessible::Link, "Zeichentrick-Skripte holen"},
                        Case{p.listenPicture, QAccessible::Button, "Listen"}}) {
    SCOPED_TRACE(c.name);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.label);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), c.role);
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name));
    ASSERT_NE(a->actionInterface(), nullptr);
    EXPECT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  }
  launcher->calls.clear();
  for (QLabel* l : {p.uploadScriptLink, p.downloadScriptsLink})
    QAccessible::queryAccessibleInterface(l)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // doAction may return before the link has opened, so events are pumped for up to 5000 ms. The
  // test is for exactly 2: if the count jumped past it, the wait would run out and fail.
  EXPECT_TRUE(testing_support::pumpUntil([&] { return launcher->calls.size() == 2; }, 5000));
  EXPECT_EQ(launcher->calls.size(), 2u) << "each link opens the web site once";
}

// The keyboard page shows its whole key palette inside the window, at
// normal and doubled font sizes ("Numeric pad ." showed 0 of its 21 pixels,
// F6 and F12 were cut at the window's right edge).
TEST_F(PanelOptions, TheKeyPaletteShowsWholeOnTheKeyboardPage) {
  for (const qreal scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    // Lives for one pass, so the scaled font covers the panel's layout and all measurements of
    // that pass and ends with it.
    testing_support::ScaledFont font(scale);
    QApplication::processEvents();
    auto& p = panel();
    p.taskItemClicked(QStringLiteral("PROGRAM"));
    p.taskItemClicked(QStringLiteral("KEYMACRO"));
    p.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();  // the layouts, inner ones after outer ones
    std::vector<QRect> placed;
    for (const controls::PaletteKey& k : controls::paletteKeys()) {
      QPushButton* b = p.KeyPalette->button(QString::fromLatin1(k.name));
      ASSERT_NE(b, nullptr);
      // Mapped to window coordinates so that keys with different parents can be compared with the
      // window and with one another.
      const QRect inWindow(b->mapTo(&p, QPoint(0, 0)), b->size());
      EXPECT_TRUE(p.rect().contains(inWindow)) << k.name << " is cut by the window";
      // Checked separately because a parent widget clips its children: a key can lie inside the
      // window and still be cut by the frame.
      const QRect inFrame(b->mapTo(p.keyPaletteFrame, QPoint(0, 0)), b->size());
      EXPECT_TRUE(p.keyPaletteFrame->rect().contains(inFrame)) << k.name << " is cut by its frame";
      // Each key is compared with those before it, which covers every pair once. Touching is
      // allowed: two keys 10 pixels wide at x 0 and 10 do not intersect, at 0 and 9 they do.
      for (const QRect& r : placed) EXPECT_FALSE(r.intersects(inWindow)) << k.name;
      placed.push_back(inWindow);
    }
    p.hide();
  }
}

}  // namespace
