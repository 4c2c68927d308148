// The Control Panel's load: every stored value in its control, the file left
// as it was, the damaged-file repair, entry lists.
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QFile>

#include "support/PanelFixture.h"
#include "agent/VoiceTable.h"
#include "platform/TaskPane.h"

using namespace paneltest;

namespace {

// Row texts come back in list order, so one comparison covers the number of entries, their order
// and the number put before each name.
QStringList rows(QListWidget* list) {
  QStringList r;
  for (int i = 0; i < list->count(); ++i) r << list->item(i)->text();
  return r;
}

// Adds nothing to the fixture. The tests put their settings in place before the first call of
// panel(), because the load that this call sets off is what they look at.
class PanelLoad : public PanelFixture {};

TEST_F(PanelLoad, FullSettingsFillEveryControlAndLeaveTheFileUnchanged) {
  writeIni(fullSettings());
  testing_support::writeAll(folder.file(QStringLiteral("dictation.dat")), "new line\r\n~\r\ncomma\r\n,\r\n");
  // Taken after the settings are written and before the panel exists, so any byte the load itself
  // changes shows up in the comparison below.
  const QByteArray before = testing_support::readAll(ini());

  auto& p = panel();
  EXPECT_TRUE(p.loadCompleted());
  EXPECT_TRUE(core::appState().PanelLoaded);
  // Loading alone does not bring the window up.
  EXPECT_FALSE(p.isVisible());
  EXPECT_EQ(testing_support::readAll(ini()), before);

  struct Box {
    panel::OptionBox* box;
    int value;
  };
  const Box boxes[] = {{p.runAtStartupBox, 1},  {p.showOptionsAtStartBox, 1},  {p.playGreetingBox, 1},  {p.checkMailBox, 1},  {p.hideBalloonBox, 0},
                       {p.shutdownCommandBox, 1}, {p.hideMainMenuBox, 1}, {p.continuousListeningBox, 1}, {p.multiUserBox, 0}, {p.personalityBox, 1},
                       {p.voiceLockBox, 1}, {p.protectPanelBox, 1}, {p.ignoreSpecialCharactersBox, 1}, {p.checkMailAtStartupBox, 1}, {p.disableHelpPromptsBox, 0}};
  for (const Box& b : boxes) EXPECT_EQ(b.box->Value(), b.value) << b.box->objectName().toStdString();
  EXPECT_FALSE(p.hideBalloonBox->isEnabled());  // continuous listening holds the balloon option
  EXPECT_TRUE(p.checkMailAtStartupBox->isEnabled());
  // The blank before the name is part of the stored value and must survive the load.
  EXPECT_EQ(p.userNameBox->text(), QStringLiteral(" Alice"));
  EXPECT_EQ(p.greetingBox->text(), QStringLiteral("Hello there"));
  EXPECT_EQ(p.mailUserBox->text(), QStringLiteral("alice"));
  EXPECT_EQ(p.popServerBox->text(), QStringLiteral("pop.example.org"));
  EXPECT_EQ(p.mailIntervalBox->text(), QStringLiteral("15"));
  EXPECT_EQ(p.characterPositionBoxes[0]->text(), QStringLiteral("300"));
  EXPECT_EQ(p.characterPositionBoxes[1]->text(), QStringLiteral("200"));
  EXPECT_EQ(p.characterSizeBox->text(), QStringLiteral("128"));
  // One row for each entry of the voice table, so the current index is a position in that table,
  // counted from 0.
  EXPECT_EQ(p.voiceBox->count(), int(agent::voiceTable().size()));
  EXPECT_EQ(p.voiceBox->currentIndex(), 3);
  // No stored password ever appears in a box.
  for (QLineEdit* box : {p.lockTextPasswordBox, p.mailPasswordBox, p.lockVoicePasswordBox, p.panelPasswordBox}) EXPECT_TRUE(box->text().isEmpty());
  // An enabled but empty box is how a switched-on password option appears: the option is on, the
  // password itself is not shown.
  EXPECT_TRUE(p.lockTextPasswordBox->isEnabled());
  EXPECT_TRUE(p.panelPasswordBox->isEnabled());
  // Filling the mail boxes from the file must not count as an edit by the user.
  EXPECT_FALSE(p.MailSettingsChanged);
  EXPECT_EQ(p.ProgramOnMenu, QStringLiteral("False"));

  EXPECT_EQ(rows(p.programsList), (QStringList{QStringLiteral("1. Editor"), QStringLiteral("2. Shell")}));
  EXPECT_EQ(rows(p.keysList), QStringList{QStringLiteral("1. Beam")});
  EXPECT_EQ(rows(p.sitesList), QStringList{QStringLiteral("1. News")});
  EXPECT_EQ(rows(p.retoriosList), QStringList{QStringLiteral("1. [how are you]")});
  EXPECT_TRUE(rows(p.contactsList).isEmpty());
  // The dictation file alternates a phrase line with a key line. Its four lines "new line", "~",
  // "comma", "," become two rows in each list, and equal row numbers belong together.
  EXPECT_EQ(rows(p.dictationPhrasesList), (QStringList{QStringLiteral("new line"), QStringLiteral("comma")}));
  EXPECT_EQ(rows(p.dictationKeysList), (QStringList{QStringLiteral("~"), QStringLiteral(",")}));

  // The options' actions ran as clicks would.
  EXPECT_TRUE(core::appState().ContinuousListening);
  EXPECT_TRUE(link->listenTimer);
  EXPECT_TRUE(link->chatterTimer);
  EXPECT_TRUE(QFile::exists(platform::autostartEntryPath()));
  // The programs page waits for a file; the settings page is shown.
  EXPECT_FALSE(p.programPhraseBox->isEnabled());
  EXPECT_TRUE(p.dropList->isEnabled());
  // The panel itself was never shown, so isVisible() would be false for every page; isHidden()
  // still tells the chosen page from the others.
  EXPECT_FALSE(p.FrameSetup->isHidden());
  EXPECT_TRUE(p.FramePrograms->isHidden());
}

// Both options are stored as 1, which the panel does not allow together. Listening wins: the load
// writes hideballon back as 0, unticks the box and disables it. Here, unlike with the full
// settings, the load does change the file.
TEST_F(PanelLoad, ListeningOnForcesTheBalloonOptionOff) {
  setKey(QStringLiteral("listenalways"), QStringLiteral("1"));
  setKey(QStringLiteral("hideballon"), QStringLiteral("1"));
  auto& p = panel();
  EXPECT_EQ(key(QStringLiteral("hideballon")), QStringLiteral("0"));
  EXPECT_EQ(p.hideBalloonBox->Value(), 0);
  EXPECT_FALSE(p.hideBalloonBox->isEnabled());
}

// 2 is the grey state. For ignorechr the box stays at 2, but the ticked action runs and stores 1.
// For syspassenabled the box also shows 2, yet the lock passwords are not marked as changed.
TEST_F(PanelLoad, GreyValueRunsTheTickedBranchExceptForThePasswordOptions) {
  setKey(QStringLiteral("ignorechr"), QStringLiteral("2"));
  setKey(QStringLiteral("syspassenabled"), QStringLiteral("2"));
  auto& p = panel();
  EXPECT_EQ(p.ignoreSpecialCharactersBox->Value(), 2);
  EXPECT_EQ(key(QStringLiteral("ignorechr")), QStringLiteral("1"));
  EXPECT_EQ(p.voiceLockBox->Value(), 2);
  EXPECT_FALSE(p.LockPasswordsChanged);
}

TEST_F(PanelLoad, DamagedSettingsAreKeptAsideAndReplacedByTheFactoryFile) {
  // Two kinds of damage: text where a number belongs, and a missing key. "[NOT FOUND]" is not
  // written to the file; it picks the round that removes mainmin, as that text is what a missing
  // key reads as.
  for (const char* bad : {"abc", "[NOT FOUND]"}) {
    SCOPED_TRACE(bad);
    writeIni(testing_support::readAll(folder.file(QStringLiteral("kelmori.ini"))));
    if (QString::fromUtf8(bad) == QLatin1String("[NOT FOUND]"))
      platform::IniFile(ini()).removeKey(QStringLiteral("Setup"), QStringLiteral("mainmin"));
    else
      setKey(QStringLiteral("voicetone"), QString::fromUtf8(bad));
    const QByteArray damaged = testing_support::readAll(ini());
    // Copies kept from an earlier round would upset the count of exactly one below. The ended flag
    // and the recorded dialogs are reset for the same reason.
    for (const QString& f : QDir(folder.path()).entryList({QStringLiteral("kelmori.ini.damaged-*")}))
      QFile::remove(folder.file(f));
    ended = false;
    dialogs->asked.clear();

    // The failure leaves through panel() itself, after the user has been told and the program
    // asked to end.
    EXPECT_THROW(panel(), core::TrailError);
    EXPECT_TRUE(ended);
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_TRUE(dialogs->messages()[0].startsWith(QStringLiteral("Error 13 : This means")));
    EXPECT_EQ(testing_support::readAll(ini()), testing_support::readAll(folder.file(QStringLiteral("kelmori.b1k"))));
    const QStringList kept = QDir(folder.path()).entryList({QStringLiteral("kelmori.ini.damaged-*")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(testing_support::readAll(folder.file(kept[0])), damaged);
    // A panel whose load failed this way must not stay registered as a loaded form.
    EXPECT_EQ(core::loadedForm(QStringLiteral("frmOptions")), nullptr);
  }
}

// 12 is a proper number, only too large for the voice list, so this is not treated as a damaged
// file: the error goes to the log and the load stops, but nothing is thrown, the settings stay as
// they were and the program goes on.
TEST_F(PanelLoad, VoiceIndexOutOfRangeIsReportedAndEndsTheLoad) {
  setKey(QStringLiteral("voicetone"), QStringLiteral("12"));
  const QByteArray before = testing_support::readAll(ini());
  auto& p = panel();
  EXPECT_FALSE(p.loadCompleted());
  EXPECT_FALSE(core::appState().PanelLoaded);
  EXPECT_TRUE(errorLog().contains(QStringLiteral("frmOptions.Form_Load")));
  EXPECT_EQ(testing_support::readAll(ini()), before);
  EXPECT_FALSE(ended);
}

TEST_F(PanelLoad, MissingCountKeysAreWrittenAsZeroAndMissingNamesShownAsRead) {
  platform::IniFile f(ini());
  for (const QString& s : {QStringLiteral("Programs"), QStringLiteral("Macros"), QStringLiteral("Mouse Scripts")})
    f.removeSection(s);
  // The count promises two sites but only the first gets a name. The list follows the count, so
  // row 2 appears with the text a missing key reads as.
  setKey(QStringLiteral("Amountofsites"), QStringLiteral("2"), QStringLiteral("WebSites"));
  setKey(QStringLiteral("Webname(1)"), QStringLiteral("Search"), QStringLiteral("WebSites"));
  auto& p = panel();
  EXPECT_EQ(key(QStringLiteral("totalprograms"), QStringLiteral("Programs")), QStringLiteral("0"));
  EXPECT_EQ(key(QStringLiteral("Amountofentrys"), QStringLiteral("Macros")), QStringLiteral("0"));
  EXPECT_EQ(key(QStringLiteral("Amountofentrys"), QStringLiteral("Mouse Scripts")), QStringLiteral("0"));
  EXPECT_EQ(p.programsList->count(), 0);
  EXPECT_EQ(rows(p.sitesList), (QStringList{QStringLiteral("1. Search"), QStringLiteral("2. [NOT FOUND]")}));
}

TEST_F(PanelLoad, PageItemsShowExactlyTheirPageWithItsHint) {
  auto& p = panel();
  struct Case {
    const char* key;
    QGroupBox* page;
    const char* hintStart;
  };
  const Case cases[] = {{"PROGRAM", p.FramePrograms, "To add a file"}, {"WEBURL", p.FrameWeb, "Kelmora also allows"},
                        {"KEYMACRO", p.FrameKey, "Script Example"},    {"DICTATEKEY", p.FrameDictation, "Allows you"},
                        {"ADVOPTIONS", p.FrameAdvanced, "Click the save"}, {"GENOPTIONS", p.FrameSetup, "Click the save"}};
  for (const Case& c : cases) {
    // Each round starts with an extra page showing and BackupDone set, so the click has to undo
    // both.
    p.FrameCartoon->show();  // as the tutor may leave it
    p.BackupDone = true;
    p.taskPane->clickItem(QString::fromUtf8(c.key));
    int visible = 0;
    // Counting every page frame by its object name also catches a page left open that the case
    // does not mention.
    for (auto* f : p.findChildren<QGroupBox*>(QRegularExpression(QStringLiteral("^Frame[A-Z]"))))
      visible += f->isHidden() ? 0 : 1;
    EXPECT_EQ(visible, 1) << c.key;
    EXPECT_FALSE(c.page->isHidden()) << c.key;
    EXPECT_TRUE(p.hintLabel->text().startsWith(QString::fromUtf8(c.hintStart))) << c.key;
    EXPECT_FALSE(p.BackupDone);
  }
  // The messages are counted from here: the unknown item must add none, the unsupported dialog
  // exactly one.
  const auto told = dialogs->messages().size();
  p.taskItemClicked(QStringLiteral("NOSUCHKEY"));
  EXPECT_EQ(dialogs->messages().size(), told) << "an unknown item does nothing";
  // A speech dialog the program does not have is named to the user.
  p.RunUI(QStringLiteral("NoSuchDialog"), QStringLiteral("Title"));
  ASSERT_EQ(dialogs->messages().size(), told + 1);
  EXPECT_EQ(dialogs->messages().back(), QStringLiteral("NoSuchDialog UI not supported"));
}

TEST_F(PanelLoad, DoubleClickOnAnEntryListAsksTheFormRegistryForItsEditor) {
  auto& p = panel();
  // The editor function is called directly; no double click is sent to the list.
  p.editProgram();
  // The editors are not part of this build yet: the registry refuses, and
  // the refusal is reported, not thrown.
  EXPECT_TRUE(errorLog().contains(QStringLiteral("Form7")));
}

TEST_F(PanelLoad, ClosingClearsTheEntryPagesAndTheNextUseLoadsAgain) {
  {
    // The reference is kept inside this block because closing destroys the panel it refers to.
    auto& p = panel();
    p.keyNameBox->setText(QStringLiteral("key"));
    p.programArgumentsBox->setText(QStringLiteral("--args"));
    p.close();
  }
  // No event loop runs here, so the deferred deletion has to be delivered by hand before the panel
  // is really gone and a new one can load.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(link->calls.contains(QStringLiteral("Refresh")));
  EXPECT_EQ(panel::loadedPanel(), nullptr);
  auto& again = panel();
  EXPECT_TRUE(again.keyNameBox->text().isEmpty());
  EXPECT_TRUE(again.loadCompleted());
}

}  // namespace
