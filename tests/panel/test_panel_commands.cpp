// New commands of the six entry pages: one table of filled pages, one of
// refusals.
#include <QFile>
#include <functional>

#include "commands/CommandStore.h"
#include "controls/XpBs.h"
#include "core/PleaseWaitWindow.h"
#include <QApplication>
#include "panel/PanelScript.h"
#include <QDir>
#include "support/PanelFixture.h"

using namespace paneltest;
using commands::Section;

namespace {

using Fill = std::function<void(panel::ControlPanel&, const QString& folder)>;

struct NewCommand {
  const char* name;
  Fill fill;
  Section section;
  QStringList record;  // the stored fields, in the section's order
  const char* confirmation;
  std::function<bool(panel::ControlPanel&)> pageReset;
};

class PanelCommands : public PanelFixture {
 protected:
  PanelCommands() { setKey(QStringLiteral("Helpprompts"), QStringLiteral("0")); }
  int count(Section s) { return commands::CommandStore(ini()).count(s); }
};

const QString kSpaced = QStringLiteral("/my tools/run me");

std::vector<NewCommand> newCommands() {
  return {
      {"program",
       [](panel::ControlPanel& p, const QString&) {
         p.Text3->setText(QStringLiteral("xterm"));
         p.Text24->setText(QStringLiteral("-e top"));
         p.Check1->setValue(1);
         p.Text1->setText(QStringLiteral("[open][terminal]"));
         p.Text4->setText(QStringLiteral("Terminal"));
       },
       Section::Programs,
       {QStringLiteral("Terminal"), QStringLiteral("xterm -e top"), QStringLiteral("[open] [terminal]"),
        QStringLiteral("True")},
       " I have saved a new program! thanks!",
       [](panel::ControlPanel& p) {
         return p.Text3->text().isEmpty() && p.Text24->text().isEmpty() && !p.Text1->isEnabled() &&
                p.List1->isEnabled() && p.Frame2->isEnabled() && p.Check1->Value() == 1;
       }},
      {"program path with blanks",
       [](panel::ControlPanel& p, const QString& folder) {
         p.Text3->setText(folder + kSpaced);
         p.Text1->setText(QStringLiteral("[run me]"));
         p.Text4->setText(QStringLiteral("Runner"));
       },
       Section::Programs,
       {QStringLiteral("Runner"), QStringLiteral("\"%1\"").arg(kSpaced), QStringLiteral("[run me]"),
        QStringLiteral("True")},
       " I have saved a new program! thanks!",
       nullptr},
      {"keystroke",
       [](panel::ControlPanel& p, const QString&) {
         p.Text12->setText(QStringLiteral("Beam"));
         p.Text6->setText(QStringLiteral("BEAM ME UP{ENTER 5}"));
         p.Text5->setText(QStringLiteral("(beam|send)(me)"));
       },
       Section::SendKeys,
       {QStringLiteral("Beam"), QStringLiteral("BEAM ME UP{ENTER 5}"), QStringLiteral("(beam|send) (me)"),
        QStringLiteral("False")},
       " I have saved a new key command! thanks!",
       [](panel::ControlPanel& p) { return p.Text12->text().isEmpty() && p.Text6->text().isEmpty(); }},
      {"web site",
       [](panel::ControlPanel& p, const QString&) {
         p.Text13->setText(QStringLiteral("Example"));
         p.Text11->setText(QStringLiteral("www.example.org"));
         p.Text10->setText(QStringLiteral("[show][example][site]"));
       },
       Section::WebSites,
       {QStringLiteral("Example"), QStringLiteral("http://www.example.org"), QStringLiteral("[show] [example][site]")},
       " I have saved a new web command! thanks!",
       [](panel::ControlPanel& p) { return p.Text11->text().isEmpty() && p.Text10->text().isEmpty(); }},
      {"contact",
       [](panel::ControlPanel& p, const QString&) {
         p.Text15->setText(QStringLiteral("Bob"));
         p.Text16->setText(QStringLiteral("[bob]"));
         p.Text14->setText(QStringLiteral("555 0100"));
         p.DBEMail->setText(QStringLiteral("bob@example.org"));
         p.DBCity->setText(QStringLiteral("Springfield"));
       },
       Section::DataBase,
       {QStringLiteral("555 0100"), QStringLiteral("Bob"), QStringLiteral("[bob]"), QString(), QString(),
        QStringLiteral("Springfield"), QString(), QString(), QStringLiteral("bob@example.org")},
       " DataBase entry was successful!",
       [](panel::ControlPanel& p) { return p.Text15->text().isEmpty() && p.DBEMail->text().isEmpty(); }},
      {"spoken reply over two lines (each line break stored as a blank)",
       [](panel::ControlPanel& p, const QString&) {
         p.Text25->setText(QStringLiteral("[how][are you]"));
         p.Text26->setPlainText(QStringLiteral("Fine,\nthanks."));
         p.Combo2->setCurrentText(QStringLiteral("Yes"));
         p.Combo4->setCurrentText(QStringLiteral("Wave"));
         p.Slider1->setValue(30000);
         p.Slider2->setValue(120);
         p.Slider3->setValue(200);
       },
       Section::Retorio,
       {QStringLiteral("[how] [are you]"), QStringLiteral("Fine, thanks."), QStringLiteral("True"),
        QStringLiteral("Wave"), QStringLiteral("30000"), QStringLiteral("120"), QStringLiteral("200")},
       " Retorio entry was successful!",
       [](panel::ControlPanel& p) {
         return p.Text25->text().isEmpty() && p.Combo2->currentText() == QLatin1String("No") &&
                p.Combo4->currentText() == QLatin1String("RestPose") && p.Slider1->value() == 65535 &&
                p.Slider2->value() == 50 && p.Slider3->value() == 156;
       }},
      {"cartoon",
       [](panel::ControlPanel& p, const QString& folder) {
         p.Text28->setText(QStringLiteral("Show"));
         p.Text27->setText(QStringLiteral("[play show]"));
         p.Text29->setText(folder + QStringLiteral("/scripts/show.ztk"));
       },
       Section::CartoonScripts,
       {QStringLiteral("Show"), QStringLiteral("[play show]"), QStringLiteral("%F/scripts/show.ztk")},
       " Your New Cartoon Script Was Added To My Voice Commands!. Thanks!",
       [](panel::ControlPanel& p) { return p.Text28->text().isEmpty() && !p.Text27->isEnabled(); }},
  };
}

TEST_F(PanelCommands, EachKindOfNewCommandIsStoredNormalisedConfirmedAndItsPageReset) {
  QDir().mkpath(folder.path() + QStringLiteral("/my tools"));
  testing_support::writeAll(folder.path() + kSpaced, "#!/bin/sh\n");
  testing_support::writeAll(folder.file(QStringLiteral("scripts/show.ztk")), "script");
  for (const NewCommand& c : newCommands()) {
    SCOPED_TRACE(c.name);
    auto& p = panel();
    const int before = count(c.section);
    c.fill(p, folder.path());
    spoken();
    const int registrations = link->registrations;
    p.XpBs1_Click();
    ASSERT_EQ(count(c.section), before + 1);
    QStringList expected = c.record;
    for (QString& v : expected) v.replace(QStringLiteral("%F"), folder.path());
    if (c.section == Section::Programs && expected[1].startsWith(QLatin1Char('"')))
      expected[1] = QStringLiteral("\"%1%2\"").arg(folder.path(), kSpaced);
    EXPECT_EQ(commands::CommandStore(ini()).readRecord(c.section, before + 1), expected);
    EXPECT_TRUE(spoken().contains(QString::fromUtf8(c.confirmation)));
    EXPECT_EQ(link->registrations, registrations + 1);
    if (c.pageReset) EXPECT_TRUE(c.pageReset(p));
    EXPECT_FALSE(p.saveRunning());
  }
  // The new commands are registered with the character.
  auto character = host->character(QStringLiteral("character"));
  EXPECT_GT(character->commands().count(), 0);
}

struct Refusal {
  const char* name;
  Fill fill;
  const char* said;
};

TEST_F(PanelCommands, EachMissingFieldIsRefusedAloudAndWritesNothing) {
  const Refusal cases[] = {
      {"program without phrase",
       [](panel::ControlPanel& p, const QString&) {
         p.Text3->setText(QStringLiteral("xterm"));
         p.Text4->setText(QStringLiteral("T"));
       },
       " Hey! You have to enter a voice command for this program first. before I can save it!"},
      {"program without menu choice",
       [](panel::ControlPanel& p, const QString&) {
         p.Text3->setText(QStringLiteral("xterm"));
         p.Text1->setText(QStringLiteral("[t]"));
         p.Text4->setText(QStringLiteral("T"));
         // The pair keeps one of its two ticked; only a forced state has neither.
         const QSignalBlocker b1(p.Check1), b2(p.Check2);
         p.Check2->setValue(0);
         p.Check1->setValue(0);
       },
       " You have to select yes or no for show program on menu."},
      {"program without name",
       [](panel::ControlPanel& p, const QString&) {
         p.Text3->setText(QStringLiteral("xterm"));
         p.Text1->setText(QStringLiteral("[t]"));
       },
       " You forgot to enter a program name!"},
      {"keystroke without phrase",
       [](panel::ControlPanel& p, const QString&) {
         p.Text12->setText(QStringLiteral("K"));
         p.Text6->setText(QStringLiteral("{ENTER}"));
       },
       " key entry unsuccessful!"},
      {"keystroke without keys",
       [](panel::ControlPanel& p, const QString&) {
         p.Text12->setText(QStringLiteral("K"));
         p.Text5->setText(QStringLiteral("[k]"));
       },
       " hey! you must type a key to send with this command"},
      {"web without name",
       [](panel::ControlPanel& p, const QString&) {
         p.Text10->setText(QStringLiteral("[w]"));
         p.Text11->setText(QStringLiteral("http://x.org"));
       },
       " Web entry unsuccessful!"},
      {"web with only the prefix",
       [](panel::ControlPanel& p, const QString&) {
         p.Text10->setText(QStringLiteral("[w]"));
         p.Text13->setText(QStringLiteral("W"));
         p.Text11->setText(QStringLiteral("http://"));
       },
       " sorry! , You Must first enter a web site URL for this command. before I can add it!"},
      {"contact without name", [](panel::ControlPanel& p, const QString&) { p.Text16->setText(QStringLiteral("[c]")); },
       " You must enter a name for this Database entry, or I can not save it!"},
      {"reply without text", [](panel::ControlPanel& p, const QString&) { p.Text25->setText(QStringLiteral("[r]")); },
       " You must enter Text for me to speak for this command."},
      {"reply without animation",
       [](panel::ControlPanel& p, const QString&) {
         p.Text25->setText(QStringLiteral("[r]"));
         p.Text26->setPlainText(QStringLiteral("hi"));
         p.Combo4->setCurrentText(QString());
       },
       " You must enter a animation for me to play for this command."},
      {"cartoon without phrase", [](panel::ControlPanel& p, const QString&) { p.Text28->setText(QStringLiteral("C")); },
       " You must enter a voice command for this cartoon script."},
      {"cartoon without script",
       [](panel::ControlPanel& p, const QString&) {
         p.Text28->setText(QStringLiteral("C"));
         p.Text27->setText(QStringLiteral("[c]"));
       },
       " You must first find a cartoon script for me to play for this new command. Click Browse from the cartoon "
       "scripts voice control panel tab."},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    core::resetFormRegistryForTests();
    panel::registerPanelForm();
    core::fillFormRegistry();
    const QByteArray before = testing_support::readAll(ini());
    auto& p = panel();
    p.Text18->setText(QStringLiteral("friend"));  // the file keeps " friend"
    c.fill(p, folder.path());
    spoken();
    p.XpBs1_Click();
    EXPECT_TRUE(spoken().contains(QString::fromUtf8(c.said)));
    EXPECT_EQ(testing_support::readAll(ini()), before);
  }
}

TEST_F(PanelCommands, AnInternetShortcutEmptiesEveryEntryPageAndAddsNothing) {
  auto& p = panel();
  p.Text3->setText(QStringLiteral("/home/u/Desktop/news.URL"));
  p.Text1->setText(QStringLiteral("[news]"));
  p.Text4->setText(QStringLiteral("News"));
  p.Text12->setText(QStringLiteral("K"));
  p.Text5->setText(QStringLiteral("[k]"));
  p.Text6->setText(QStringLiteral("{ENTER}"));
  p.Text24->setText(QStringLiteral("--keep"));
  spoken();
  p.XpBs1_Click();
  EXPECT_TRUE(spoken().contains(QStringLiteral(
      " I an unable to process this U R L link in the add programs voice control panel, please put the complete U R L "
      "location in the add websites tab.")));
  EXPECT_EQ(count(Section::Programs), 0);
  EXPECT_EQ(count(Section::SendKeys), 0);
  EXPECT_TRUE(p.Text12->text().isEmpty());
  EXPECT_EQ(p.Text24->text(), QStringLiteral("--keep"));
}

TEST_F(PanelCommands, ASaveRunsOnceAtATimeAndRestoresCursorAndButtonsOnAnError) {
  auto& p = panel();
  p.Text12->setText(QStringLiteral("K"));
  p.Text5->setText(QStringLiteral("[k]"));
  p.Text6->setText(QStringLiteral("{ENTER}"));
  // A second click while the first save pauses for window events does nothing.
  QObject::connect(p.Text12, &QLineEdit::textChanged, &p, [&] { p.XpBs1_Click(); });
  p.XpBs1_Click();
  EXPECT_EQ(count(Section::SendKeys), 1);

  // A registration failure is reported; cursor, button and please-wait
  // window come back.
  link->failRegistration = 5;
  p.XpBs1_Click();
  EXPECT_TRUE(errorLog().contains(QStringLiteral("frmOptions.XpBs1_Click")));
  EXPECT_FALSE(p.saveRunning());
  EXPECT_TRUE(p.XpBs1->isEnabled());
  EXPECT_EQ(p.cursor().shape(), Qt::ArrowCursor);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(!core::PleaseWaitWindow::current() || !core::PleaseWaitWindow::current()->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PanelCommands, ARegistrationFailingHalfWayLeavesTheCharacterItsWholeOldCommandSet) {
  auto& p = panel();
  p.XpBs1_Click();
  auto character = host->character(QStringLiteral("character"));
  const auto before = character->commands().all();
  ASSERT_GT(before.size(), 10u);
  p.Text12->setText(QStringLiteral("K"));
  p.Text5->setText(QStringLiteral("[k]"));
  p.Text6->setText(QStringLiteral("{ENTER}"));
  link->failAfterAdds = 5;
  p.XpBs1_Click();
  EXPECT_TRUE(errorLog().contains(QStringLiteral("frmOptions.XpBs1_Click")));
  EXPECT_EQ(count(Section::SendKeys), 1);  // the record itself stays stored, whole
  const auto after = character->commands().all();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].name, before[i].name);
}

TEST_F(PanelCommands, TheScriptSeamTypesIntoTheControlsAndPressesSave) {
  auto& p = panel();
  panel::playPanelScript(&p, {QStringLiteral("Text3=xterm"), QStringLiteral("Text24=-e top"),
                              QStringLiteral("Check1=1"), QStringLiteral("Text1=open terminal"),
                              QStringLiteral("Text4=Terminal"), QStringLiteral("NoSuchControl=1"),
                              QStringLiteral("click=XpBs1")});
  ASSERT_EQ(count(Section::Programs), 1);
  EXPECT_EQ(commands::CommandStore(ini()).readRecord(Section::Programs, 1),
            (QStringList{QStringLiteral("Terminal"), QStringLiteral("xterm -e top"), QStringLiteral("open terminal"),
                         QStringLiteral("True")}));
}

}  // namespace
