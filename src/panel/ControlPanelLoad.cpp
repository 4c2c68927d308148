// The Control Panel's load, its damaged-file repair, the task pane, the
// entry lists and clearing.
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "agent/VoiceTable.h"
#include "character/SpeechDialogs.h"
#include "commands/CommandStore.h"
#include "controls/WindowFit.h"
#include "core/AppState.h"
#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/FormRegistry.h"
#include "core/SettingsRepair.h"
#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "core/TextNumbers.h"
#include "core/Toast.h"
#include "panel/MainLink.h"
#include "panel/PanelSettings.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"
#include "platform/TaskPane.h"

namespace panel {

namespace {

// The damaged settings file: the user is told, the damaged file is kept
// beside it under a name with the date and time, the factory file takes its
// place and the program ends.
[[noreturn]] void repairDamagedSettings() {
  platform::service<platform::Dialogs>().message(
      QStringLiteral("Error 13 : This means that there is a bad entry in the kelmori.ini file or it was modified "
                     "incorrectly.\r\nExample: You may have defined a voice command like [open][word] without the "
                     "space between ][ or have a invalid character in your defined command.\r\nClick ok to restore "
                     "ini file to back to default."),
      platform::kAppTitle, platform::Buttons::Ok);
  // A failed restore is reported but does not stop the shutdown: the program must not go on with
  // settings it could not load.
  try {
    core::restoreFactorySettings(platform::programFile(QStringLiteral("kelmori.ini")));
  } catch (...) {
    core::reportIn(QStringLiteral("frmOptions.repairDamagedSettings"));
  }
  // The cache may still hold entries of the file just replaced, so it is emptied before the forms
  // close.
  platform::IniFile::clearCache();
  core::CloseAll();
  core::EndProcess();
}

// A [Setup] value that must be a whole number (the option boxes, the voice
// index): type error 13 when it is none.
int setupNumber(const QString& key) { return core::CInt(readSetup(key)); }

}  // namespace

// Fills the whole panel in numbered steps, each relying on the ones before it. loadCompleted_
// turns true only at the end, so an early return by the language step or an error in any later
// step leaves it false. Errors end in the handlers at the bottom: type error 13 from any step
// replaces the settings file and ends the program, while other numbers are only reported.
void ControlPanel::load() {
  auto& app = core::appState();
  loadCompleted_ = false;
  try {
    // 1. The language block.
    if (core::Language::Load_from_Lang_File(this)) return;
    // 2.
    core::Utilities::CenterForm(this);
    // 3.
    BackupDone = false;
    app.PanelLoaded = false;
    // 4. The bookmarks tree.
    update();
    buildFavouritesTree(QStringLiteral("Favorites"));
    // 5.
    buildTaskPane();
    // 6.
    LockPasswordsChanged = false;
    PanelPasswordChanged = false;
    // 7. The programs page waits for a file.
    dropList->setEnabled(true);
    dropFrame->setEnabled(true);
    // The same eight controls that clearall turns off; keep the two sets equal, since clearall
    // brings the page back to this state.
    for (QWidget* w : std::initializer_list<QWidget*>{programOnMenuYesBox, programOnMenuNoBox, programPhraseBox, programPhraseExample, programNameBox, programOnMenuLabel, programPhraseLabel, programNameLabel})
      w->setEnabled(false);
    // These flags are text, so a test has to compare with the word; a non-empty "False" is not
    // false by itself.
    ProgramOnMenu = QStringLiteral("False");
    KeyOnMenu = QStringLiteral("False");
    // 8.
    addthelist();
    // 9. Options, texts and positions.
    struct Row {
      const char* key;
      OptionBox* box;
    };
    // Ties each [Setup] key to its box. The keys must stay spelled as they are in the settings
    // file, odd ones such as "hideballon" included, or the stored value is no longer found. A new
    // option box needs a row here to be filled at load.
    const Row boxes[] = {
        {"Load on winstart", runAtStartupBox}, {"Showoptions", showOptionsAtStartBox},   {"PlayGreeting", playGreetingBox},  {"checkpop", checkMailBox},
        {"hideballon", hideBalloonBox},       {"enableshutdown", shutdownCommandBox}, {"mainmin", hideMainMenuBox},    {"listenalways", continuousListeningBox},
        {"multiuser", multiUserBox},       {"personality", personalityBox},  {"syspassenabled", voiceLockBox}, {"sysklpassenabled", protectPanelBox},
        {"ignorechr", ignoreSpecialCharactersBox},       {"checkmails", checkMailAtStartupBox},   {"Helpprompts", disableHelpPromptsBox},
    };
    // One value that is not a whole number, such as "yes" under "mainmin", raises error 13 here
    // and so leads to repairDamagedSettings.
    for (const Row& r : boxes) r.box->setValue(setupNumber(QString::fromUtf8(r.key)));
    userNameBox->setText(readSetup(QStringLiteral("Name")));
    greetingBox->setText(readSetup(QStringLiteral("Greeting")));
    // MailSettingsChanged is reset in step 13, after the mail boxes are filled, so a mark left by
    // the filling does not count as a change by the user.
    mailUserBox->setText(readSetup(QStringLiteral("popuser")));
    // The stored passwords never go back into a box: an untouched box keeps
    // the stored password (see the save).
    popServerBox->setText(readSetup(QStringLiteral("popserver")));
    // At most two characters are shown, so a stored 120 appears as 12; the size below is cut to
    // three in the same way.
    mailIntervalBox->setText(readSetup(QStringLiteral("checkmin")).left(2));
    characterPositionBoxes[0]->setText(readSetup(QStringLiteral("xxpos")));
    characterPositionBoxes[1]->setText(readSetup(QStringLiteral("yypos")));
    characterSizeBox->setText(readSetup(QStringLiteral("size")).left(3));
    const int voiceIndex = setupNumber(QStringLiteral("voicetone"));
    // 10. The voice list.
    voiceBox->clear();
    // The rows are added in the table's order, so a list index is also an index into the voice
    // table.
    for (const agent::VoiceRow& v : agent::voiceTable()) voiceBox->addItem(v.listText);
    // With four voices, -1 to 3 are accepted, -1 meaning that none is chosen. An index of 4 raises
    // 380, which is not 13: the settings file stays, the error is reported, and the steps below,
    // the dictation lists among them, do not run.
    if (voiceIndex < -1 || voiceIndex >= voiceBox->count()) core::raise(380, QStringLiteral("Invalid property value"));
    voiceBox->setCurrentIndex(voiceIndex);
    // 11. (no password is unscrambled into a box)
    // 12.
    if (popServerBox->text().isEmpty() || checkMailBox->Value() == 0) checkMailAtStartupBox->setEnabled(false);
    // Reads the option boxes, so this has to come after step 9 has filled them.
    if (voiceLockBox->Value() == 0)
      for (QWidget* w : std::initializer_list<QWidget*>{lockTextPasswordLabel, lockVoicePasswordLabel, lockTextPasswordBox, lockVoicePasswordBox}) w->setEnabled(false);
    if (protectPanelBox->Value() == 0) {
      panelPasswordLabel->setEnabled(false);
      panelPasswordBox->setEnabled(false);
    }
    // 13.
    MailSettingsChanged = false;
    // 14. The dictation key lists.
    loadDictationLists();
    // 15, 16: the recogniser is part of the program; nothing to prove.
    // 17.
    app.PanelLoaded = true;
    // Set before processEvents, so that events handled there already meet a finished panel.
    loadCompleted_ = true;
    QCoreApplication::processEvents();
    update();
  } catch (const core::TrailError& e) {
    // The end of the program travels as an exception too; it must pass through here, or it would
    // be reported as a load error and the program would carry on.
    if (core::isEndedProcess(e)) throw;
    // Does not return, so a type error never reaches the ordinary report below.
    if (e.number == 13) repairDamagedSettings();
    // Thrown again inside handled so that the error is reported under the form's load.
    core::handled(QStringLiteral("frmOptions.Form_Load"), [&] { throw e; });
  } catch (...) {
    // The bare throw works inside the lambda because it runs while this handler still holds the
    // exception, whatever its type.
    core::handled(QStringLiteral("frmOptions.Form_Load"), [] { throw; });
  }
}

// ---- task pane ----

void ControlPanel::buildTaskPane() {
  auto* pane = taskPane;
  // Drawing stays off until the setRedraw at the end, so the pane is painted once with all its
  // bars. A return put in between would have to turn it on again.
  pane->setRedraw(false);
  // Emptied first, so that building the pane a second time does not double the bars.
  pane->clear();
  pane->setItemImageList(platform::ImageList::appItemIcons());
  pane->setTitleImageList(platform::ImageList::appTitleIcons());
  using Item = platform::TaskPane::Item;
  pane->addBar(QStringLiteral("SPECIALC"), QStringLiteral("Control Panel Task"),
               QStringLiteral("These tasks apply to kelmora's extended functions."), 3, true);
  // The first text of each item is the key that taskItemClicked compares. Keep both places equal:
  // a key with no match there makes a click do nothing, without an error.
  const Item special[] = {
      {QStringLiteral("HELP"), QStringLiteral("Launch &Help File"), 18, QStringLiteral("Find the answers to your questions.")},
      {QStringLiteral("SPEECHO"), QStringLiteral("Speech and So&und Options"), 31,
       QStringLiteral("Adjust speech output and input options.")},
      {QStringLiteral("SPEECHT"), QStringLiteral("Speech &Tuning"), 12, QStringLiteral("Rejection vs Recognition Fine Tuning.")},
      {QStringLiteral("CHANGEC"), QStringLiteral("Change Default &Character"), 32, QStringLiteral("Change the animated agent.")},
      {QStringLiteral("GENOPTIONS"), QStringLiteral("&General Program Options"), 33, {}},
      {QStringLiteral("ADVOPTIONS"), QStringLiteral("&Advanced Program Options"), 33, {}},
      {QStringLiteral("BACKUP"), QStringLiteral("&Backup All Settings"), 34,
       QStringLiteral("Backup your settings and defined commands.")},
      {QStringLiteral("RESTORE"), QStringLiteral("&Restore From Backup"), 34,
       QStringLiteral("Restore all setting from backup file.")},
      {QStringLiteral("EXITC"), QStringLiteral("C&lose Control Panel"), 20, {}},
  };
  for (const Item& i : special) pane->addItem(QStringLiteral("SPECIALC"), i);
  // The watermark names its bar by key, as addItem does, so the bar has to be added before either
  // call.
  pane->setWatermark(QStringLiteral("SPECIALC"), platform::ImageList::appWatermark());
  pane->addBar(QStringLiteral("AETASK"), QStringLiteral("Add / Edit Voice Task"),
               QStringLiteral("Add and edit system voice commands from this menu."));
  // Each of these keys opens a page, through the table in taskItemClicked.
  const Item edit[] = {
      {QStringLiteral("PROGRAM"), QStringLiteral("&Programs and Files"), 5, {}},
      {QStringLiteral("WEBURL"), QStringLiteral("&Websites and URL's"), 27, {}},
      {QStringLiteral("MOUSEMACRO"), QStringLiteral("&Mouse Macros"), 35, {}},
      {QStringLiteral("KEYMACRO"), QStringLiteral("&Keyboard Macros"), 36, {}},
      {QStringLiteral("SPEAKSAY"), QStringLiteral("R&etorio's"), 37, {}},
      {QStringLiteral("DATABASE"), QStringLiteral("&Database Contacts"), 25, {}},
      {QStringLiteral("CARTOONS"), QStringLiteral("Zant&ora Scripts"), 17, {}},
  };
  for (const Item& i : edit) pane->addItem(QStringLiteral("AETASK"), i);
  pane->addBar(QStringLiteral("DT"), QStringLiteral("Voice Dictation Task"),
               QStringLiteral("These tasks apply to voice dictation mode only."));
  // Mixed targets: DICTATEKEY opens a page of this panel, while DTSO and ARWORDS open speech
  // dialogs through RunUI.
  const Item dt[] = {
      {QStringLiteral("DTSO"), QStringLiteral("Dictation Speech Options"), 19, {}},
      {QStringLiteral("ARWORDS"), QStringLiteral("Add / Remove Dictionar&y Words"), 38, {}},
      {QStringLiteral("DICTATEKEY"), QStringLiteral("Add / Edit Dictaio&n Macros"), 39, {}},
  };
  for (const Item& i : dt) pane->addItem(QStringLiteral("DT"), i);
  pane->setRedraw(true);
}

// Makes one page visible and sets its hint. The order matters: the others are hidden first so that
// two pages never show together, and the window grows only after the page is shown, because it is
// fitted to what is visible.
void ControlPanel::showPage(QGroupBox* page, const QString& hint) {
  hintLabel->setText(hint);
  // Every page must be in this list; one left out would stay visible when another is opened.
  for (QGroupBox* p : {FramePrograms, FrameWeb, FrameMouse, FrameKey, FrameSpeak, FrameDatabase, FrameCartoon,
                       FrameDictation, FrameSetup, FrameAdvanced})
    if (p != page) p->hide();
  page->show();
  growToHold();
  page->repaint();
}

void ControlPanel::growToHold() {
  // As large as what the shown page holds (larger fonts, a language file's
  // longer captions, the key palette's wrapped rows); never smaller than its
  // design size, and it does not shrink again when a smaller page follows.
  controls::growToHold(this);
}

// Looks the key up in the page table first and falls through to the actions that are not pages.
// BackupDone becomes true after a successful backup and is cleared by every other known item
// except RESTORE, so it tells whether a backup was the last thing done. An unknown key changes
// nothing.
void ControlPanel::taskItemClicked(const QString& key) {
  core::handled(QStringLiteral("frmOptions.vbalExplorerBarCtl5_ItemClick(itm.Key)"),
                [&] { return core::Args::single(key); }, [&] {
    const QString options = QStringLiteral("Click the save button after entering or changing any of the information shown above.");
    struct PageItem {
      const char* key;
      QGroupBox* page;
      QString hint;
    };
    // Adding a page takes a row here, an item in buildTaskPane and an entry in showPage's list.
    const PageItem pages[] = {
        {"PROGRAM", FramePrograms,
         kAddFileHint},
        {"WEBURL", FrameWeb, QStringLiteral("Kelmora also allows ftp:// telnet:// and other standard urls.")},
        {"MOUSEMACRO", FrameMouse,
         QStringLiteral("Remember if you record a mouse movement and resize any windows you have to re-record.")},
        {"KEYMACRO", FrameKey,
         QStringLiteral("Script Example insert a phrase and press any key 5 times: BEAM ME UP{ENTER 5}")},
        {"SPEAKSAY", FrameSpeak,
         QStringLiteral("Retorios are fun! You say something and your computer responds back to you.")},
        {"DATABASE", FrameDatabase,
         QStringLiteral("You can also say show [voice command] to have the result read outloud.")},
        {"CARTOONS", FrameCartoon,
         QStringLiteral("Impress your friends or demonastrate software by making your own cartoons.")},
        {"DICTATEKEY", FrameDictation, QStringLiteral("Allows you to send any key commands while dictating.")},
        {"GENOPTIONS", FrameSetup, options},
        {"ADVOPTIONS", FrameAdvanced, options},
    };
    for (const PageItem& p : pages) {
      if (key == QLatin1String(p.key)) {
        BackupDone = false;
        showPage(p.page, p.hint);
        // Leaves only the lambda, which is enough to skip the actions below.
        return;
      }
    }
    if (key == QLatin1String("HELP")) {
      BackupDone = false;
      mainLink().helpme();
    } else if (key == QLatin1String("SPEECHO")) {
      BackupDone = false;
      character::openSpeechDialog(QString::fromUtf16(character::kSpeechPropertySheet),
                                  QStringLiteral("Speech and Sound Options"), this);
    } else if (key == QLatin1String("SPEECHT")) {
      BackupDone = false;
      // Tuning needs a running recogniser; when it cannot be started, no dialog opens and nothing
      // more is said here.
      if (StartDirectSR())
        character::openSpeechDialog(QString::fromUtf16(character::kRecognitionTuning),
                                    QStringLiteral("ACP Recognition Tuning"), this);
    } else if (key == QLatin1String("CHANGEC")) {
      BackupDone = false;
      auto& app = core::appState();
      // A change of character is refused during dictation: HoldAlert stays set while the notice is
      // up and is cleared after the wait. The calls to processEvents let the notice be drawn
      // before the wait and pending events run after it.
      if (app.DictationActive) {
        app.HoldAlert = true;
        core::Toast alert;
        alert.title = QStringLiteral("WARNING Kelmora");
        alert.message = QStringLiteral("You cannot change the character while in dictation mode...");
        alert.isLink = false;
        alert.show();
        QCoreApplication::processEvents();
        core::Utilities::Wait(10);
        QCoreApplication::processEvents();
        core::appState().HoldAlert = false;
      } else {
        QCoreApplication::processEvents();
        // Set before agentselect is called, so that the flag is already in place while the
        // character is being chosen.
        app.CharacterReload = true;
        mainLink().agentselect();
      }
    } else if (key == QLatin1String("BACKUP")) {
      // A backup cancelled or refused leaves the item usable.
      if (backupall()) BackupDone = true;
    } else if (key == QLatin1String("RESTORE")) {
      restoreall();
    } else if (key == QLatin1String("EXITC")) {
      BackupDone = false;
      // The entry boxes are emptied before closing, so text typed but not saved is not there if
      // the same panel is shown again.
      clearall();
      QCoreApplication::processEvents();
      mainLink().Refresh();
      close();
    } else if (key == QLatin1String("DTSO")) {
      BackupDone = false;
      RunUI(QStringLiteral("RecoProfileProperties"), QStringLiteral("Kelmora User Speech Control"));
    } else if (key == QLatin1String("ARWORDS")) {
      BackupDone = false;
      RunUI(QStringLiteral("AddRemoveWord"), QStringLiteral("Kelmora Dictionary"));
    }
  });
}

// Opens a speech dialog by its name. A false result means the dialog is not available and gives
// the user a message with that name; an exception is passed on with both arguments, so that the
// report can show them.
void ControlPanel::RunUI(const QString& theUI, const QString& thetitle) {
  try {
    if (character::openSpeechDialog(theUI, thetitle)) return;
    platform::service<platform::Dialogs>().message(theUI + QStringLiteral(" UI not supported"), QString(),
                                                   platform::Buttons::Ok);
  } catch (...) {
    core::passOn(QStringLiteral("frmOptions.RunUI(theUI,thetitle)"), {theUI, thetitle});
  }
}

bool ControlPanel::StartDirectSR() {
  try {
    return mainLink().StartDirectSR();
  } catch (...) {
    // No return value follows, so this relies on passOn leaving by an exception.
    core::passOn(QStringLiteral("frmOptions.StartDirectSR"));
  }
}

// ---- entry lists ----

namespace {

// Describes one entry list: the section of the command file it shows and the panel member that
// holds it.
struct ListDef {
  commands::Section section;
  // A pointer to member, not to a list: the table is built once, before any panel exists, and
  // addthelist applies it to its own panel with this->*.
  EntryList* ControlPanel::*list;
  const char* editor;
};

// A section added here is filled by addthelist with no other change there.
const ListDef kLists[] = {
    {commands::Section::Programs, &ControlPanel::programsList, "Form7"},
    {commands::Section::WebSites, &ControlPanel::sitesList, "Form9"},
    {commands::Section::SendKeys, &ControlPanel::keysList, "Form8"},
    {commands::Section::DataBase, &ControlPanel::contactsList, "Form10"},
    {commands::Section::Retorio, &ControlPanel::retoriosList, "Form11"},
    {commands::Section::CartoonScripts, &ControlPanel::cartoonScriptsList, "Form12"},
    {commands::Section::MouseScripts, &ControlPanel::mouseScriptsList, "Form16"},
};

}  // namespace

// Refills each entry list in the table from the settings file. It stops at the first section that
// cannot be read: lists before it are new, that one stays empty, and those after it keep their
// former rows.
void ControlPanel::addthelist() {
  try {
    commands::CommandStore store(settingsPath());
    for (const ListDef& d : kLists) {
      EntryList* list = this->*(d.list);
      // Cleared before reading, so entries are not doubled when the lists are filled again.
      list->clear();
      try {
        list->addItems(store.entryList(d.section));
      } catch (const commands::StoreError& e) {
        // The kind decides how load goes on: a count that is not a number becomes 13 and leads to
        // the settings repair, while one that is too large becomes 6 and is only reported.
        const int number = e.kind() == commands::StoreError::Kind::NotANumber ? 13 : 6;
        core::raise(number, number == 13 ? QStringLiteral("Type mismatch") : QStringLiteral("Overflow"));
      }
    }
    // Macros has no row in kLists, so its count key is seen to separately, once the lists have
    // been read without error.
    store.ensureCountKey(commands::Section::Macros);
  } catch (...) {
    core::passOn(QStringLiteral("frmOptions.addthelist"));
  }
}

// The record editors open by name; the form registry knows whether one is
// part of this build.
void ControlPanel::editProgram() {
  core::handled(QStringLiteral("frmOptions.List2_DblClick"), [] { core::loadForm(QStringLiteral("Form7")); });
}
void ControlPanel::editKey() {
  core::handled(QStringLiteral("frmOptions.List3_DblClick"), [] { core::loadForm(QStringLiteral("Form8")); });
}
void ControlPanel::editSite() {
  core::handled(QStringLiteral("frmOptions.List4_DblClick"), [] { core::loadForm(QStringLiteral("Form9")); });
}
void ControlPanel::editContact() {
  core::handled(QStringLiteral("frmOptions.List5_DblClick"), [] { core::loadForm(QStringLiteral("Form10")); });
}
void ControlPanel::editRetorio() {
  core::handled(QStringLiteral("frmOptions.List6_DblClick"), [] { core::loadForm(QStringLiteral("Form11")); });
}
void ControlPanel::editCartoonScript() {
  core::handled(QStringLiteral("frmOptions.List7_DblClick"), [] { core::loadForm(QStringLiteral("Form12")); });
}
void ControlPanel::editMouseScript() {
  core::handled(QStringLiteral("frmOptions.List8_DblClick"), [] { core::loadForm(QStringLiteral("Form16")); });
}

// Empties the entry boxes of the command pages and puts the programs page back to waiting for a
// file, as load leaves it. The lists of stored commands and the option boxes are not touched. Both
// the clear button and the closing of the panel come through here.
void ControlPanel::clearall() {
  dropList->setEnabled(true);
  dropList->clear();
  programPathBox->clear();
  programPhraseBox->clear();
  programNameBox->clear();
  // These stay off until a file is chosen again; the name box and its label follow just below.
  for (QWidget* w : std::initializer_list<QWidget*>{programOnMenuYesBox, programOnMenuNoBox, programPhraseBox, programPhraseExample, programPhraseLabel, programOnMenuLabel}) w->setEnabled(false);
  dropFrame->setEnabled(true);
  programNameBox->setEnabled(false);
  programNameLabel->setEnabled(false);
  // The address and name boxes here are the ones addCurrentFavourite fills, so a bookmark taken
  // over but not yet saved is dropped as well.
  for (QLineEdit* t : {keyNameBox, keysToSendBox, keyPhraseBox, sitePhraseBox, siteAddressBox, siteNameBox, contactPhoneBox, contactNameBox, contactPhraseBox, retorioPhraseBox}) t->clear();
  retorioReplyBox->clear();
  for (QLineEdit* t : {cartoonPhraseBox, cartoonTitleBox, cartoonFileBox}) t->clear();
}

void ControlPanel::clearEntries() {
  core::handled(QStringLiteral("frmOptions.XpBs3_Click"), [&] {
    clearall();
    // Lets the emptied boxes be drawn before the click handler returns.
    QCoreApplication::processEvents();
  });
}

}  // namespace panel
