// New commands of the six entry pages: one table of filled pages, one of
// refusals.
#include <QFile>
#include <QTest>
#include <QTimer>
#include <functional>

#include "../common/EventLoopGap.h"
#include "commands/CommandStore.h"
#include "commands/RegistrationPlan.h"
#include "controls/XpButton.h"
#include "core/PleaseWaitWindow.h"
#include <QApplication>
#include "panel/PanelScript.h"
#include "platform/IniFile.h"
#include <QDir>
#include "support/PanelFixture.h"

using namespace paneltest;
using commands::Section;

namespace {

using Fill = std::function<void(panel::ControlPanel&, const QString& folder)>;

// One row of the table of successful saves. The fill types into the panel, and after the save the
// test compares the newest record of the section with the expected fields, looks for the
// confirmation among the spoken texts and runs the reset check.
struct NewCommand {
  const char* name;
  Fill fill;
  Section section;
  // The table is built without knowing the fixture's folder, so a path here holds "%F" or, in the
  // quoted program row, only its tail. The test puts the real folder in before it compares.
  QStringList record;  // the stored fields, in the section's order
  const char* confirmation;
  // May be null, and the test then skips the reset check. The row for a program path with blanks
  // uses this.
  std::function<bool(panel::ControlPanel&)> pageReset;
};

// Shared by all tests here. The count goes through a CommandStore built anew on each call, so no
// store object is kept across a save and asked for an old number.
class PanelCommands : public PanelFixture {
 protected:
  // Runs before the test body, so the key is already set when a body first asks for the panel.
  PanelCommands() { setKey(QStringLiteral("Helpprompts"), QStringLiteral("0")); }
  int count(Section s) { return commands::CommandStore(ini()).count(s); }
};

// Blanks in both the folder and the file name, so that the stored path has to be quoted. The
// leading slash lets it be appended directly to the fixture's folder path.
const QString kSpaced = QStringLiteral("/my tools/run me");

// The rows run in this order, and the panel is not closed between them, so each one starts from
// the page state the earlier saves left. The second program row, for example, never touches the
// menu choice and still expects "True", which is the state the first row's reset check demands.
std::vector<NewCommand> newCommands() {
  return {
      {"program",
       [](panel::ControlPanel& p, const QString&) {
         // Path and arguments come from two boxes but are stored as one field: "xterm" and "-e
         // top" become "xterm -e top".
         p.programPathBox->setText(QStringLiteral("xterm"));
         p.programArgumentsBox->setText(QStringLiteral("-e top"));
         p.programOnMenuYesBox->setValue(1);
         // The stored phrase has a blank between the two groups: "[open][terminal]" becomes
         // "[open] [terminal]". The web site row shows that only the first junction is widened.
         p.programPhraseBox->setText(QStringLiteral("[open][terminal]"));
         p.programNameBox->setText(QStringLiteral("Terminal"));
       },
       Section::Programs,
       {QStringLiteral("Terminal"), QStringLiteral("xterm -e top"), QStringLiteral("[open] [terminal]"),
        QStringLiteral("True")},
       " I have saved a new program! thanks!",
       [](panel::ControlPanel& p) {
         // A reset program page is not just empty: the phrase box is disabled, the drop list and
         // its frame are enabled and the menu choice is back on yes. The name box is not checked.
         return p.programPathBox->text().isEmpty() && p.programArgumentsBox->text().isEmpty() && !p.programPhraseBox->isEnabled() &&
                p.dropList->isEnabled() && p.dropFrame->isEnabled() && p.programOnMenuYesBox->Value() == 1;
       }},
      {"program path with blanks",
       [](panel::ControlPanel& p, const QString& folder) {
         // With the fixture folder at /tmp/a, the text typed is /tmp/a/my tools/run me and the
         // stored field is the same path inside double quotes. No arguments are given, so the
         // quoted path is the whole field.
         p.programPathBox->setText(folder + kSpaced);
         p.programPhraseBox->setText(QStringLiteral("[run me]"));
         p.programNameBox->setText(QStringLiteral("Runner"));
       },
       Section::Programs,
       {QStringLiteral("Runner"), QStringLiteral("\"%1\"").arg(kSpaced), QStringLiteral("[run me]"),
        QStringLiteral("True")},
       " I have saved a new program! thanks!",
       nullptr},
      {"keystroke",
       [](panel::ControlPanel& p, const QString&) {
         p.keyNameBox->setText(QStringLiteral("Beam"));
         // The key string must come back unchanged, blanks and braces included; only the phrase is
         // normalised, from "(beam|send)(me)" to "(beam|send) (me)". The fourth stored field,
         // "False", comes from nothing typed here.
         p.keysToSendBox->setText(QStringLiteral("BEAM ME UP{ENTER 5}"));
         p.keyPhraseBox->setText(QStringLiteral("(beam|send)(me)"));
       },
       Section::SendKeys,
       {QStringLiteral("Beam"), QStringLiteral("BEAM ME UP{ENTER 5}"), QStringLiteral("(beam|send) (me)"),
        QStringLiteral("False")},
       " I have saved a new key command! thanks!",
       [](panel::ControlPanel& p) { return p.keyNameBox->text().isEmpty() && p.keysToSendBox->text().isEmpty(); }},
      {"web site",
       [](panel::ControlPanel& p, const QString&) {
         p.siteNameBox->setText(QStringLiteral("Example"));
         p.siteAddressBox->setText(QStringLiteral("www.example.org"));
         // Three groups show how far the normalising goes: the result is "[show] [example][site]",
         // with a blank after the first group and none after the second.
         p.sitePhraseBox->setText(QStringLiteral("[show][example][site]"));
       },
       Section::WebSites,
       {QStringLiteral("Example"), QStringLiteral("http://www.example.org"), QStringLiteral("[show] [example][site]")},
       " I have saved a new web command! thanks!",
       [](panel::ControlPanel& p) { return p.siteAddressBox->text().isEmpty() && p.sitePhraseBox->text().isEmpty(); }},
      {"contact",
       [](panel::ControlPanel& p, const QString&) {
         // The stored order differs from the order of typing: phone, name, phrase, then city as
         // the sixth field and e-mail as the last. Boxes left empty still take their place in the
         // record; without these empty fields the later values would move forward.
         p.contactNameBox->setText(QStringLiteral("Bob"));
         p.contactPhraseBox->setText(QStringLiteral("[bob]"));
         p.contactPhoneBox->setText(QStringLiteral("555 0100"));
         p.contactEmailBox->setText(QStringLiteral("bob@example.org"));
         p.contactCityBox->setText(QStringLiteral("Springfield"));
       },
       Section::DataBase,
       {QStringLiteral("555 0100"), QStringLiteral("Bob"), QStringLiteral("[bob]"), QString(), QString(),
        QStringLiteral("Springfield"), QString(), QString(), QStringLiteral("bob@example.org")},
       " DataBase entry was successful!",
       [](panel::ControlPanel& p) { return p.contactNameBox->text().isEmpty() && p.contactEmailBox->text().isEmpty(); }},
      {"spoken reply over two lines (each line break stored as a blank)",
       [](panel::ControlPanel& p, const QString&) {
         p.retorioPhraseBox->setText(QStringLiteral("[how][are you]"));
         p.retorioReplyBox->setPlainText(QStringLiteral("Fine,\nthanks."));
         p.retorioOnMenuBox->setCurrentText(QStringLiteral("Yes"));
         // The animation, menu choice, volume, pitch and speed set here all differ from the values
         // the reset check expects (for example volume 30000 against 65535), so a page that was
         // not reset cannot pass. The menu choice "Yes" is stored as "True".
         p.retorioAnimationBox->setCurrentText(QStringLiteral("Wave"));
         p.retorioVolumeSlider->setValue(30000);
         p.retorioPitchSlider->setValue(120);
         p.retorioSpeedSlider->setValue(200);
       },
       Section::Retorio,
       {QStringLiteral("[how] [are you]"), QStringLiteral("Fine, thanks."), QStringLiteral("True"),
        QStringLiteral("Wave"), QStringLiteral("30000"), QStringLiteral("120"), QStringLiteral("200")},
       " Retorio entry was successful!",
       [](panel::ControlPanel& p) {
         return p.retorioPhraseBox->text().isEmpty() && p.retorioOnMenuBox->currentText() == QLatin1String("No") &&
                p.retorioAnimationBox->currentText() == QLatin1String("RestPose") && p.retorioVolumeSlider->value() == 65535 &&
                p.retorioPitchSlider->value() == 50 && p.retorioSpeedSlider->value() == 156;
       }},
      {"cartoon",
       [](panel::ControlPanel& p, const QString& folder) {
         p.cartoonTitleBox->setText(QStringLiteral("Show"));
         p.cartoonPhraseBox->setText(QStringLiteral("[play show]"));
         // The expected record writes this path as "%F/scripts/show.ztk"; unlike a program path,
         // it is stored without quotes.
         p.cartoonFileBox->setText(folder + QStringLiteral("/scripts/show.ztk"));
       },
       Section::CartoonScripts,
       {QStringLiteral("Show"), QStringLiteral("[play show]"), QStringLiteral("%F/scripts/show.ztk")},
       " Your New Cartoon Script Was Added To My Voice Commands!. Thanks!",
       [](panel::ControlPanel& p) { return p.cartoonTitleBox->text().isEmpty() && !p.cartoonPhraseBox->isEnabled(); }},
  };
}

// Takes every row through the same steps: note the counts, fill the page, save, then compare the
// record, the spoken confirmation, the number of registrations and the state of the page.
TEST_F(PanelCommands, EachKindOfNewCommandIsStoredNormalisedConfirmedAndItsPageReset) {
  QDir().mkpath(folder.path() + QStringLiteral("/my tools"));
  // The program and script files named in the table are written before the first save.
  testing_support::writeAll(folder.path() + kSpaced, "#!/bin/sh\n");
  testing_support::writeAll(folder.file(QStringLiteral("scripts/show.ztk")), "script");
  for (const NewCommand& c : newCommands()) {
    SCOPED_TRACE(c.name);
    auto& p = panel();
    // Records are numbered from 1, so the new one is before + 1. For the two program rows that
    // gives record 1 and then record 2.
    const int before = count(c.section);
    c.fill(p, folder.path());
    // The result is dropped on purpose: this takes away what was said earlier, so the later call
    // is about this save.
    spoken();
    const int registrations = link->registrations;
    p.save();
    // An assertion that ends the test, because the record read below does not exist if nothing was
    // added.
    ASSERT_EQ(count(c.section), before + 1);
    QStringList expected = c.record;
    for (QString& v : expected) v.replace(QStringLiteral("%F"), folder.path());
    // Picks out the quoted program row by its leading quote and rebuilds that field with the
    // folder inside the quotes. Both values go in with one arg call, so a percent sign and digit
    // in the folder's name would not be taken for a placeholder.
    if (c.section == Section::Programs && expected[1].startsWith(QLatin1Char('"')))
      expected[1] = QStringLiteral("\"%1%2\"").arg(folder.path(), kSpaced);
    EXPECT_EQ(commands::CommandStore(ini()).readRecord(c.section, before + 1), expected);
    EXPECT_TRUE(spoken().contains(QString::fromUtf8(c.confirmation)));
    // One save registers the commands exactly once, however many pages the panel has.
    EXPECT_EQ(link->registrations, registrations + 1);
    if (c.pageReset) EXPECT_TRUE(c.pageReset(p));
    EXPECT_FALSE(p.saveRunning());
  }
  // The new commands are registered with the character.
  auto character = host->character(QStringLiteral("character"));
  EXPECT_GT(character->commands().count(), 0);
}

// One row of the table of refusals. It names no section, because the test compares the whole
// settings file and so notices a write to any of them.
struct Refusal {
  const char* name;
  Fill fill;
  const char* said;
};

// Leaves out or empties a required field in each row, and expects the matching spoken text and a
// settings file that is the same byte for byte.
TEST_F(PanelCommands, EachMissingFieldIsRefusedAloudAndWritesNothing) {
  const Refusal cases[] = {
      {"program without phrase",
       [](panel::ControlPanel& p, const QString&) {
         p.programPathBox->setText(QStringLiteral("xterm"));
         p.programNameBox->setText(QStringLiteral("T"));
       },
       " Hey! You have to enter a voice command for this program first. before I can save it!"},
      {"program without menu choice",
       [](panel::ControlPanel& p, const QString&) {
         // Path, phrase and name are all given, so the menu choice is the one thing left to
         // refuse.
         p.programPathBox->setText(QStringLiteral("xterm"));
         p.programPhraseBox->setText(QStringLiteral("[t]"));
         p.programNameBox->setText(QStringLiteral("T"));
         // The pair keeps one of its two ticked; only a forced state has neither.
         const QSignalBlocker b1(p.programOnMenuYesBox), b2(p.programOnMenuNoBox);
         // The two blockers last until this fill returns, so both boxes can be cleared without
         // either one's signal being answered, and signals are on again by the time the save runs.
         p.programOnMenuNoBox->setValue(0);
         p.programOnMenuYesBox->setValue(0);
       },
       " You have to select yes or no for show program on menu."},
      {"program without name",
       [](panel::ControlPanel& p, const QString&) {
         p.programPathBox->setText(QStringLiteral("xterm"));
         p.programPhraseBox->setText(QStringLiteral("[t]"));
       },
       " You forgot to enter a program name!"},
      {"keystroke without phrase",
       [](panel::ControlPanel& p, const QString&) {
         p.keyNameBox->setText(QStringLiteral("K"));
         p.keysToSendBox->setText(QStringLiteral("{ENTER}"));
       },
       " key entry unsuccessful!"},
      {"keystroke without keys",
       [](panel::ControlPanel& p, const QString&) {
         p.keyNameBox->setText(QStringLiteral("K"));
         p.keyPhraseBox->setText(QStringLiteral("[k]"));
       },
       " hey! you must type a key to send with this command"},
      {"web without name",
       [](panel::ControlPanel& p, const QString&) {
         p.sitePhraseBox->setText(QStringLiteral("[w]"));
         p.siteAddressBox->setText(QStringLiteral("http://x.org"));
       },
       " Web entry unsuccessful!"},
      {"web with only the prefix",
       [](panel::ControlPanel& p, const QString&) {
         p.sitePhraseBox->setText(QStringLiteral("[w]"));
         p.siteNameBox->setText(QStringLiteral("W"));
         // The bare prefix counts as no address, although the box is not empty.
         p.siteAddressBox->setText(QStringLiteral("http://"));
       },
       " sorry! , You Must first enter a web site URL for this command. before I can add it!"},
      {"contact without name", [](panel::ControlPanel& p, const QString&) { p.contactPhraseBox->setText(QStringLiteral("[c]")); },
       " You must enter a name for this Database entry, or I can not save it!"},
      {"reply without text", [](panel::ControlPanel& p, const QString&) { p.retorioPhraseBox->setText(QStringLiteral("[r]")); },
       " You must enter Text for me to speak for this command."},
      {"reply without animation",
       [](panel::ControlPanel& p, const QString&) {
         p.retorioPhraseBox->setText(QStringLiteral("[r]"));
         p.retorioReplyBox->setPlainText(QStringLiteral("hi"));
         // A reset page shows "RestPose" and not an empty choice, so the row has to empty the
         // animation itself to reach this refusal.
         p.retorioAnimationBox->setCurrentText(QString());
       },
       " You must enter a animation for me to play for this command."},
      {"cartoon without phrase", [](panel::ControlPanel& p, const QString&) { p.cartoonTitleBox->setText(QStringLiteral("C")); },
       " You must enter a voice command for this cartoon script."},
      {"cartoon without script",
       [](panel::ControlPanel& p, const QString&) {
         p.cartoonTitleBox->setText(QStringLiteral("C"));
         p.cartoonPhraseBox->setText(QStringLiteral("[c]"));
       },
       " You must first find a cartoon script for me to play for this new command. Click Browse from the cartoon "
       "scripts voice control panel tab."},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // The form registry is rebuilt for each row, in the order reset, register, fill, to keep the
    // rows apart. Otherwise the path and name typed by the first row could supply what a later row
    // leaves out on purpose.
    core::resetFormRegistryForTests();
    panel::registerPanelForm();
    core::fillFormRegistry();
    // Taken before the panel is fetched, so the comparison at the end covers loading the panel as
    // well as the refused save.
    const QByteArray before = testing_support::readAll(ini());
    auto& p = panel();
    p.userNameBox->setText(QStringLiteral("friend"));  // the file keeps " friend"
    c.fill(p, folder.path());
    spoken();
    p.save();
    EXPECT_TRUE(spoken().contains(QString::fromUtf8(c.said)));
    EXPECT_EQ(testing_support::readAll(ini()), before);
  }
}

// A program path ending in ".URL" stops the whole save. The keystroke page is complete and could
// be stored by itself, yet it is emptied and nothing is added to either section. The program
// arguments box is the exception: it keeps its text.
TEST_F(PanelCommands, AnInternetShortcutEmptiesEveryEntryPageAndAddsNothing) {
  auto& p = panel();
  p.programPathBox->setText(QStringLiteral("/home/u/Desktop/news.URL"));
  p.programPhraseBox->setText(QStringLiteral("[news]"));
  p.programNameBox->setText(QStringLiteral("News"));
  p.keyNameBox->setText(QStringLiteral("K"));
  p.keyPhraseBox->setText(QStringLiteral("[k]"));
  p.keysToSendBox->setText(QStringLiteral("{ENTER}"));
  p.programArgumentsBox->setText(QStringLiteral("--keep"));
  spoken();
  p.save();
  EXPECT_TRUE(spoken().contains(QStringLiteral(
      " I an unable to process this U R L link in the add programs voice control panel, please put the complete U R L "
      "location in the add websites tab.")));
  EXPECT_EQ(count(Section::Programs), 0);
  EXPECT_EQ(count(Section::SendKeys), 0);
  EXPECT_TRUE(p.keyNameBox->text().isEmpty());
  EXPECT_EQ(p.programArgumentsBox->text(), QStringLiteral("--keep"));
}

// Checks two things in turn: a save asked for from inside a running one does not store the command
// twice, and a save whose registration fails leaves the window usable.
TEST_F(PanelCommands, ASaveRunsOnceAtATimeAndRestoresCursorAndButtonsOnAnError) {
  auto& p = panel();
  p.keyNameBox->setText(QStringLiteral("K"));
  p.keyPhraseBox->setText(QStringLiteral("[k]"));
  p.keysToSendBox->setText(QStringLiteral("{ENTER}"));
  // A second click while the first save pauses for window events does not
  // run inside it (it runs after it, with nothing new to store).
  const auto again = QObject::connect(p.keyNameBox, &QLineEdit::textChanged, &p, [&] { p.save(); });
  // Clearing the name box after storing fires textChanged, and so asks for the second save from
  // within this one.
  p.save();
  EXPECT_EQ(count(Section::SendKeys), 1);
  // Disconnected before the pending save gets its turn, so that no change it makes to the name box
  // can ask for yet another.
  QObject::disconnect(again);
  QCoreApplication::processEvents();  // the one asked for meanwhile
  EXPECT_FALSE(p.saveRunning());
  EXPECT_EQ(count(Section::SendKeys), 1);

  // A registration failure is reported; cursor, button and please-wait
  // window come back.
  link->failRegistration = 5;
  // The key page is empty by now, so this save has no new command; it still registers, and that is
  // where the failure strikes.
  p.save();
  EXPECT_TRUE(errorLog().contains(QStringLiteral("frmOptions.XpBs1_Click")));
  EXPECT_FALSE(p.saveRunning());
  EXPECT_TRUE(p.saveButton->isEnabled());
  EXPECT_EQ(p.cursor().shape(), Qt::ArrowCursor);
  // Objects given to deleteLater go away only when their DeferredDelete event is delivered, which
  // a plain processEvents call does not do here. Sending these events now lets the next check see
  // the final state.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Either outcome is accepted: the window is gone, or it still exists but is hidden.
  EXPECT_TRUE(!core::PleaseWaitWindow::current() || !core::PleaseWaitWindow::current()->isVisible());
  // Override cursors form a stack, and a null result means it is empty: each one set during the
  // failed save was also taken off.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A save asked for while one runs (its pauses let clicks through) is not
// lost: it runs once the first is through, and stores what the window holds
// then. Each is complete on disk when it is through.
TEST_F(PanelCommands, ASaveAskedForWhileOneRunsRunsAfterIt) {
  auto& p = panel();
  p.keyNameBox->setText(QStringLiteral("First"));
  p.keyPhraseBox->setText(QStringLiteral("[first]"));
  p.keysToSendBox->setText(QStringLiteral("{ENTER}"));
  // Once the first save has stored its key command and cleared the page, the
  // user types a second one and clicks "Save This Command".
  bool typed = false;
  // Reacts to the phrase box becoming empty, which is the sign that the first command was stored.
  // The flag keeps it to one time; without it, the clearing after the second save would type the
  // command again.
  QObject::connect(p.keyPhraseBox, &QLineEdit::textChanged, &p, [&] {
    if (typed || !p.keyPhraseBox->text().isEmpty()) return;
    typed = true;
    // Typing waits for the event loop, so the clearing that raised this signal can finish first.
    // Text entered directly here could be wiped by the rest of that clearing.
    QTimer::singleShot(0, &p, [&] {
      p.keyNameBox->setText(QStringLiteral("Second"));
      p.keyPhraseBox->setText(QStringLiteral("[second]"));
      p.keysToSendBox->setText(QStringLiteral("{TAB}"));
      p.saveThisCommand();
    });
  });
  p.save();
  // Without this, a page that was never cleared would show up only after the full wait below.
  ASSERT_TRUE(typed);
  // Both conditions are needed, since the second record can be counted while its save is still
  // running. The limit is 30 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return count(Section::SendKeys) == 2 && !p.saveRunning(); }, 30000));
  EXPECT_FALSE(platform::IniFile::writesPending());
  // Drops the values held in memory, so the store opened next has to read the file. This is what
  // makes the two record checks a test of the disk contents.
  platform::IniFile::clearCache();
  commands::CommandStore store(ini());
  EXPECT_EQ(store.readRecord(Section::SendKeys, 1).value(0), QStringLiteral("First"));
  EXPECT_EQ(store.readRecord(Section::SendKeys, 2).value(0), QStringLiteral("Second"));
  EXPECT_TRUE(p.keyNameBox->text().isEmpty());
}

// A registration that breaks off after some adds must not leave a mixture of old and new commands:
// the character keeps the set it had, while the new record stays in the store.
TEST_F(PanelCommands, ARegistrationFailingHalfWayLeavesTheCharacterItsWholeOldCommandSet) {
  auto& p = panel();
  // Nothing is typed yet; this save is there to give the character a complete set to compare with.
  p.save();
  auto character = host->character(QStringLiteral("character"));
  // A copy, so the later save cannot change it.
  const auto before = character->commands().all();
  // With more than ten commands in the set, a failure after five adds falls in the middle of the
  // work and not at its end.
  ASSERT_GT(before.size(), 10u);
  p.keyNameBox->setText(QStringLiteral("K"));
  p.keyPhraseBox->setText(QStringLiteral("[k]"));
  p.keysToSendBox->setText(QStringLiteral("{ENTER}"));
  link->failAfterAdds = 5;
  p.save();
  EXPECT_TRUE(errorLog().contains(QStringLiteral("frmOptions.XpBs1_Click")));
  EXPECT_EQ(count(Section::SendKeys), 1);  // the record itself stays stored, whole
  const auto after = character->commands().all();
  // Ends the test on a difference in size, which keeps the loop below within both lists. Had the
  // new set slipped in, the added "K" would show here.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].name, before[i].name);
}

// Measures the longest time the event loop was held up during a save with a very large store, and
// compares it with the time the registration plan takes when worked out alone on the same data.
TEST_F(PanelCommands, ASaveOfManyCommandsKeepsTheWindowsThreadTicking) {
  // Many stored macros (the panel lists none of them, so its load stays
  // quick); every save registers them all again.
  const int n = 20000;
  // One change for the amount and three for each macro make 60001 changes, all handed over in a
  // single apply call. Macro 1 gets the name "macro 1", the phrase "[run] macro 1" and the script
  // "x".
  std::vector<platform::IniFile::Change> records{
      {QStringLiteral("Macros"), QStringLiteral("Amountofentrys"), QString::number(n)}};
  for (int i = 1; i <= n; ++i) {
    const QString name = QStringLiteral("macro %1").arg(i);
    records.push_back({QStringLiteral("Macros"), commands::recordKey(QStringLiteral("MACRONAME"), i), name});
    records.push_back({QStringLiteral("Macros"), commands::recordKey(QStringLiteral("MACROVC"), i),
                       QStringLiteral("[run] ") + name});
    records.push_back({QStringLiteral("Macros"), commands::recordKey(QStringLiteral("MACROSCRIPT"), i),
                       QStringLiteral("x")});
  }
  platform::IniFile(ini()).apply(records);
  // Loaded before any timing starts, so the load counts in neither measurement.
  auto& p = panel();
  // What reading the store and working out the registration alone takes here.
  platform::IniFile::clearCache();
  QElapsedTimer planTook;
  planTook.start();
  const auto plan = commands::buildRegistrationPlan(commands::CommandStore(ini()), {});
  // Half of this is the limit for the save: a plan that takes 400 ms allows no stretch of 200 ms
  // or more. The limit therefore follows the speed of the machine instead of being a fixed time.
  const qint64 planMs = planTook.elapsed();
  // Shows that the timed plan really held all the macros; a plan cut short would make the limit
  // meaningless.
  ASSERT_GT(plan.commands().size(), size_t(n));

  p.keyNameBox->setText(QStringLiteral("K"));
  p.keyPhraseBox->setText(QStringLiteral("[k]"));
  p.keysToSendBox->setText(QStringLiteral("{ENTER}"));
  link->buildAside = true;  // as the main window registers
  // Works off events left over from loading and typing, so they are not charged to the save.
  QCoreApplication::processEvents();
  testing_support::EventLoopGap gap;
  p.save();
  // Read straight after the save, before the checks below take time of their own.
  const qint64 longestMs = gap.longestMs();
  EXPECT_EQ(count(Section::SendKeys), 1);
  const auto character = host->character(QStringLiteral("character"));
  EXPECT_TRUE(character->commands().item(QStringLiteral("K")).has_value());
  // The last macro and the newly typed "K" are both looked up, so a set that was only partly
  // registered does not pass.
  EXPECT_TRUE(character->commands().item(QStringLiteral("macro %1").arg(n)).has_value());
  EXPECT_GT(character->commands().count(), n);
  // The plan is worked out aside while the window's events run: no stretch
  // of the save holds the thread for as long as working it out takes.
  EXPECT_LT(longestMs, planMs / 2) << "working out the registration took " << planMs << " ms";
  EXPECT_FALSE(p.saveRunning());
  EXPECT_TRUE(p.saveButton->isEnabled());
}

// Plays a list of "control=value" steps and one click, then expects the same stored program as
// typing by hand would give. The unknown control name is skipped without stopping the steps after
// it, since the click that follows still saves.
TEST_F(PanelCommands, TheScriptSeamTypesIntoTheControlsAndPressesSave) {
  auto& p = panel();
  panel::playPanelScript(&p, {QStringLiteral("Text3=xterm"), QStringLiteral("Text24=-e top"),
                              QStringLiteral("Check1=1"), QStringLiteral("Text1=open terminal"),
                              QStringLiteral("Text4=Terminal"), QStringLiteral("NoSuchControl=1"),
                              QStringLiteral("click=XpBs1")});
  // Checked directly after the call with no waiting, so the script, including the save it clicks,
  // must be through when the call returns. The phrase has no brackets and is stored as typed.
  ASSERT_EQ(count(Section::Programs), 1);
  EXPECT_EQ(commands::CommandStore(ini()).readRecord(Section::Programs, 1),
            (QStringList{QStringLiteral("Terminal"), QStringLiteral("xterm -e top"), QStringLiteral("open terminal"),
                         QStringLiteral("True")}));
}

}  // namespace
