// The macro windows in process: the designer (MacroDesigner) lists the stored
// commands, builds a script step by step, refuses what cannot be saved and
// saves a new macro in one write; the macro list (MacroListWindow) shows the macros,
// keeps its close item when the store is damaged and opens the macro editor
// (MacroEditor), which changes and deletes a macro and refreshes the list, also
// when registration repairs a duplicate.
#include <QCoreApplication>
#include <QTest>

#include "../editors/support/EditorFixture.h"
#include "automation/AutomationForms.h"
#include "automation/MacroDesigner.h"
#include "automation/MacroListWindow.h"
#include "automation/MacroCheck.h"
#include "commands/RegistrationPlan.h"
#include "core/FormRegistry.h"
#include "editors/MacroEditor.h"

namespace {

using automation::MacroDesigner;
using automation::MacroListWindow;
using commands::Section;

// The leading blank belongs to the text, and the comparison with what was spoken includes it.
const QString kThanks = QStringLiteral(" I have saved a new macro script command! thanks!");
const QString kNeedNames =
    QStringLiteral(" I am unable to save this command you must provide a name and voice command in order for me to "
                   "save it.");

// Fixture for the tests of the macro windows. The constructor provides the automation forms before
// a test body runs, so that designer() and macroList() can load them by name. Tests then drive the
// real widgets and check three places: the ini records, the character's registered commands, and
// what was shown, spoken or logged.
class MacroWindows : public editortest::EditorFixture {
 protected:
  MacroWindows() { automation::provideAutomationForms(); }

  // Returns the form only when it is loaded, has type W and is visible; all other cases give null.
  // A null result therefore does not tell a hidden form from one that is gone, and the tests that
  // expect a hidden list ask core::loadedForm directly.
  template <class W>
  W* shown(const char* name) {
    // A widget passed to deleteLater lives until its DeferredDelete event is delivered. Delivering
    // those events here keeps a window that has just closed from being found as if it were still
    // loaded.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* w = dynamic_cast<W*>(core::loadedForm(QString::fromLatin1(name)));
    return w && w->isVisible() ? w : nullptr;
  }
  MacroDesigner* designer() {
    core::loadForm(QStringLiteral("Form18"));
    return shown<MacroDesigner>("Form18");
  }
  MacroListWindow* macroList() {
    core::loadForm(QStringLiteral("Form19"));
    return shown<MacroListWindow>("Form19");
  }
  // Gives the texts in display order, so comparing them with a list checks the order and the
  // number of rows as well.
  static QStringList rows(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  // A mouse click on a row, as the user clicks it.
  static void clickRow(QListWidget* list, int row) {
    // An item view takes its mouse events on the viewport, and visualItemRect uses the viewport's
    // coordinates, so both must go together. The row must exist, because its item is used without
    // a check.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }
  // Looks a command up by its name, not by its spoken phrase.
  bool registered(const QString& name) const {
    return host->character("character")->commands().item(name).has_value();
  }
  // Stores records 1 to 3 with the fields name, voice phrase and script. It writes to the ini
  // only, without registering anything, and the tests call it before they open the list, so that
  // the list finds the records as it fills.
  void addMacros() {
    commands::CommandStore store(ini());
    store.append(Section::Macros, {"A", "[first macro]", "#p1"});
    store.append(Section::Macros, {"B", "[second macro]", "#w1#shello"});
    store.append(Section::Macros, {"C", "[third macro]", "#k1"});
  }
};

TEST_F(MacroWindows, TheDesignerListsTheStoredCommandsByNameAndTheAnimations) {
  QByteArray settings = paneltest::fullSettings();
  // Takes the count line out and leaves the section header, so the "0" read further down can only
  // come from opening the designer. The searched text must match the settings byte for byte, CR LF
  // included, since replace changes nothing when it finds no match.
  settings.replace("[Mouse Scripts]\r\nAmountofentrys=0\r\n", "[Mouse Scripts]\r\n");
  writeIni(settings);
  MacroDesigner* d = designer();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(rows(d->programList), QStringList({"Editor", "Shell"}));
  EXPECT_EQ(rows(d->webSiteList), QStringList({"News"}));
  EXPECT_EQ(rows(d->keystrokeList), QStringList({"Beam"}));
  EXPECT_TRUE(rows(d->mouseScriptList).isEmpty());
  EXPECT_EQ(count(Section::MouseScripts), "0") << "opening the designer writes a missing count key";
  // An ASSERT because the lines below read index 74, the last of 75 entries.
  ASSERT_EQ(d->animationBox->count(), 75);
  EXPECT_EQ(d->animationBox->itemText(0), "Blink");
  EXPECT_EQ(d->animationBox->itemText(74), "Thinking");
  EXPECT_EQ(d->animationBox->currentText(), "RestPose");
  // This preset is the number addHoldStep puts into the script when the box is left alone, as in
  // "#h25".
  EXPECT_EQ(d->holdSecondsBox->text(), "25");
}

TEST_F(MacroWindows, TheDesignerBuildsAScriptAndSavesItInOneRecord) {
  MacroDesigner* d = designer();
  ASSERT_NE(d, nullptr);
  // Rows count from 0 and script numbers from 1, so a click on row 0 adds "#p1".
  clickRow(d->programList, 0);
  // A click on the row already selected adds the step again.
  clickRow(d->programList, 0);
  EXPECT_EQ(d->scriptBox->text(), "#p1#p1");
  d->clearScript();
  EXPECT_EQ(d->scriptBox->text(), "");
  clickRow(d->programList, 1);
  clickRow(d->programList, 0);
  d->addHoldStep();
  d->speechBox->setText("hello");
  d->addSpeakStep();
  d->animationBox->setEditText("Wave");
  d->addAnimationStep();
  // The order of the four handlers gives the end of the expected script: read adds "#r", left
  // click "#<", right click "#>" and double click "#^".
  for (auto step : {&MacroDesigner::addReadStep, &MacroDesigner::addLeftClickStep, &MacroDesigner::addRightClickStep, &MacroDesigner::addDoubleClickStep})
    (d->*step)();
  EXPECT_EQ(d->scriptBox->text(), "#p2#p1#h25#shello#aWave#r#<#>#^");
  d->scriptBox->setText("#p1#h25#shello");
  d->macroNameBox->setText("Greeter");
  d->voicePhraseBox->setText("[say][hello](now)(please)");
  d->saveMacro();

  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(count(Section::Macros), "1");
  // The phrase is spaced as it is saved: "][" becomes "] [" and ")(" becomes ") (", while "]("
  // stays as typed. So "[say][hello](now)(please)" is stored as "[say] [hello](now) (please)".
  EXPECT_EQ(record(Section::Macros, 1), QStringList({"Greeter", "[say] [hello](now) (please)", "#p1#h25#shello"}));
  EXPECT_TRUE(spoken().contains(kThanks));
  EXPECT_TRUE(registered("Greeter"));
  EXPECT_EQ(shown<MacroDesigner>("Form18"), nullptr) << "a saved macro closes the designer";
  // Uses loadedForm because shown() gives null for a hidden window, and the list is expected to be
  // loaded but not visible.
  auto* list = dynamic_cast<MacroListWindow*>(core::loadedForm("Form19"));
  ASSERT_NE(list, nullptr) << "the macro list is loaded to show the new macro";
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(rows(list->macroList), QStringList({"Greeter"}));
  EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

TEST_F(MacroWindows, AStepTextHoldingTheSeparatorIsRefusedAsItIsAdded) {
  MacroDesigner* d = designer();
  d->scriptBox->setText("#p1");
  // With the separator inside, the text would read back as two steps, "#sone" and "#p2", so the
  // designer must leave the script as it was.
  d->speechBox->setText("one#p2");
  d->addSpeakStep();
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_TRUE(messages().back().contains("\"#\"")) << messages().back().toStdString();
  EXPECT_EQ(d->scriptBox->text(), "#p1");
  d->animationBox->setEditText("Wave#k1");
  d->addAnimationStep();
  EXPECT_EQ(d->scriptBox->text(), "#p1");
}

// One script, name and phrase that saveMacro must refuse. An empty message means that no message
// box may appear; an empty said means that speech is not checked.
struct Refusal {
  const char* name;
  const char* script;
  const char* macroName;
  const char* voice;
  QString message;  // in a message box
  QString said;     // spoken instead
};

class DesignerRefusal : public MacroWindows, public ::testing::WithParamInterface<Refusal> {};

TEST_P(DesignerRefusal, NothingIsWrittenAndTheDesignerKeepsItsBoxes) {
  const Refusal& c = GetParam();
  MacroDesigner* d = designer();
  d->scriptBox->setText(c.script);
  d->macroNameBox->setText(c.macroName);
  d->voicePhraseBox->setText(c.voice);
  d->saveMacro();
  EXPECT_EQ(count(Section::Macros), "0");
  // The fixture's key() reports "[NOT FOUND]" for a key that is absent, so this shows that no part
  // of record 1 was written, apart from the unchanged count.
  EXPECT_EQ(key("MACRONAME(1)", "Macros"), "[NOT FOUND]");
  if (!c.message.isEmpty()) {
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages().back(), c.message);
  } else {
    EXPECT_TRUE(messages().empty());
  }
  if (!c.said.isEmpty()) {
    EXPECT_TRUE(spoken().contains(c.said));
  }
  // Comparing with d shows that the same window stayed open, not that a new one was loaded in its
  // place.
  ASSERT_EQ(shown<MacroDesigner>("Form18"), d);
  EXPECT_EQ(d->scriptBox->text(), c.script);
  EXPECT_EQ(d->macroNameBox->text(), c.macroName);
  EXPECT_EQ(d->voicePhraseBox->text(), c.voice);
}

// Each case spoils one thing and keeps the rest valid. The settings hold two programs, so "#p3" is
// the first number out of range, and "#p1#P2" fails at its second step because letters compare
// with their case. The name field becomes the test's suffix, so it must be unique and use only
// characters that GoogleTest accepts in a name.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesignerRefusal,
    ::testing::Values(
        Refusal{"UnknownLetter", "#p1#P2", "M", "[m]", {}, automation::unknownFunctionText()},
        Refusal{"NoName", "#p1", "", "[m]", {}, kNeedNames},
        Refusal{"NoVoice", "#p1", "M", "", {}, kNeedNames},
        Refusal{"NoSuchProgram", "#p3", "M", "[m]",
                "The step \"#p3\" names no stored program: there are 2 programs.", {}},
        Refusal{"NoMouseScriptStored", "#m1", "M", "[m]",
                "The step \"#m1\" names no stored mouse script: there are 0 mouse scripts.", {}},
        Refusal{"HoldNotAWholeNumber", "#h1.5", "M", "[m]",
                "The step \"#h1.5\" must hold a whole number of seconds from 0 to 32767.", {}},
        Refusal{"OnlySeparators", "###", "M", "[m]",
                "This macro script holds no steps. Add at least one step before saving it.", {}},
        Refusal{"NameOfAProgram", "#p1", "Editor", "[m]", commands::nameTakenMessage("Editor"), {}},
        Refusal{"NameOfABuiltInCommand", "#p1", "advmac", "[m]", commands::nameTakenMessage("advmac"), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MacroWindows, ASaveWithADamagedMacroCountWritesNothing) {
  // The count is what gives a new record its number. With text in its place no number can be
  // derived, so the save must end in the error log and leave both the count and the records alone.
  setKey("Amountofentrys", "lots", "Macros");
  MacroDesigner* d = designer();
  d->scriptBox->setText("#p1");
  d->macroNameBox->setText("M");
  d->voicePhraseBox->setText("[m]");
  d->saveMacro();
  EXPECT_EQ(key("Amountofentrys", "Macros"), "lots");
  EXPECT_EQ(key("MACRONAME(1)", "Macros"), "[NOT FOUND]");
  EXPECT_TRUE(errorLog().contains("Form18.XpBs5_Click")) << errorLog().toStdString();
  EXPECT_NE(shown<MacroDesigner>("Form18"), nullptr);
}

TEST_F(MacroWindows, TheMacroListKeepsItsCloseItemWhenTheCountIsDamaged) {
  setKey("Amountofentrys", "lots", "Macros");
  MacroListWindow* list = macroList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->macroList->count(), 0);
  EXPECT_TRUE(errorLog().contains("Form19.addthelistMAC")) << errorLog().toStdString();
  // The items must be there although filling the list failed, or the user could not leave the
  // window; the click on EXIT2MAIN below shows that closing still works.
  for (const char* item : {"DESIGN", "CONTROL", "EXIT2MAIN"})
    EXPECT_NE(list->taskPane->item(item), nullptr) << item;
  list->taskPane->clickItem("EXIT2MAIN");
  EXPECT_EQ(shown<MacroListWindow>("Form19"), nullptr);
}

TEST_F(MacroWindows, TheListOpensTheEditorWhichChangesAMacroAndRefreshesTheList) {
  addMacros();
  // Only the name of record 3 goes and the count stays 3. The list must still show a row for it,
  // because a row's position gives the record to open: row 1 opens record 2.
  platform::IniFile(ini()).removeKey("Macros", "MACRONAME(3)");
  MacroListWindow* list = macroList();
  ASSERT_EQ(rows(list->macroList), QStringList({"A", "B", "[NOT FOUND]"}));
  clickRow(list->macroList, 1);
  auto* e = shown<editors::MacroEditor>("Form20");
  ASSERT_NE(e, nullptr) << "a single click opens the macro editor";
  EXPECT_EQ(e->record(), 2);
  EXPECT_EQ(e->macroNameBox->text(), "B");
  EXPECT_EQ(e->scriptCommandBox->toPlainText(), "#w1#shello");
  EXPECT_EQ(e->voiceCommandBox->text(), "[second macro]");
  // Another row while the editor is open brings it forward unchanged.
  clickRow(list->macroList, 0);
  EXPECT_EQ(shown<editors::MacroEditor>("Form20"), e);
  EXPECT_EQ(e->record(), 2);

  // An empty phrase must stop the apply with one message and keep the editor open, since the next
  // lines go on typing into the same window.
  type(e, "Text3", "");
  e->pane()->clickItem("APPLYM");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages().back(), "Please complete all fields before clicking apply");
  type(e, "Text1", "Bee");
  type(e, "Text3", "[second][macro]");
  e->pane()->clickItem("APPLYM");
  EXPECT_EQ(record(Section::Macros, 2), QStringList({"Bee", "[second] [macro]", "#w1#shello"}));
  EXPECT_TRUE(spoken().contains(editors::kChangesSaved));
  EXPECT_TRUE(registered("Bee"));
  EXPECT_EQ(shown<editors::MacroEditor>("Form20"), nullptr);
  // The list refreshes in place: the new name stands in the old row, and no row is left current.
  EXPECT_EQ(rows(list->macroList), QStringList({"A", "Bee", "[NOT FOUND]"}));
  EXPECT_EQ(list->macroList->currentRow(), -1);
}

// The list takes the keyboard focus as the window opens (Qt then makes its
// first row current): that, filling the list and rows set by code are no
// clicks. The arrow keys walk the rows; Enter or Space picks one.
TEST_F(MacroWindows, ARowMadeCurrentByFocusOrLoadingIsNoClick) {
  addMacros();
  MacroListWindow* list = macroList();
  ASSERT_NE(list, nullptr);
  MacroDesigner* d = designer();
  ASSERT_NE(d, nullptr);
  // Qt delivers FocusIn only when the window is active, which a test cannot rely on, so the event
  // is also sent by hand. Processing events afterwards lets any queued reaction happen before the
  // checks.
  auto focus = [](QWidget* w) {
    w->setFocus(Qt::TabFocusReason);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &in);
    QCoreApplication::processEvents();
  };
  for (QListWidget* l : {static_cast<QListWidget*>(list->macroList), static_cast<QListWidget*>(d->programList),
                         static_cast<QListWidget*>(d->webSiteList), static_cast<QListWidget*>(d->keystrokeList)})
    focus(l);
  // Current and selected are separate states here: focus moves the current row to 0, while
  // selectedRow() stays -1 until the user moves or picks.
  EXPECT_EQ(list->macroList->currentRow(), 0) << "the focus makes the first row current";
  EXPECT_EQ(list->macroList->selectedRow(), -1) << "but selects nothing";
  EXPECT_EQ(shown<editors::MacroEditor>("Form20"), nullptr) << "the focus opened the macro editor";
  EXPECT_EQ(d->scriptBox->text(), "") << "the focus added steps";
  // Refilling the list and setting a row from code are the other two ways a row can change without
  // the user.
  list->fillList();
  d->webSiteList->setCurrentRow(0);
  EXPECT_EQ(shown<editors::MacroEditor>("Form20"), nullptr);
  EXPECT_EQ(d->scriptBox->text(), "");

  // The keyboard: Down walks to the second program, Space adds it.
  d->programList->setCurrentRow(-1);
  // With the current row reset to -1, focus makes row 0 current and Down then reaches row 1, so
  // Space adds "#p2".
  focus(d->programList);
  QTest::keyClick(d->programList, Qt::Key_Down);
  EXPECT_EQ(d->scriptBox->text(), "") << "an arrow key only moves";
  EXPECT_EQ(d->programList->selectedRow(), 1);
  QTest::keyClick(d->programList, Qt::Key_Space);
  EXPECT_EQ(d->scriptBox->text(), "#p2");
  QTest::keyClick(d->programList, Qt::Key_Return);
  EXPECT_EQ(d->scriptBox->text(), "#p2#p2");
  // Down to "B" in the macro list, Enter opens the editor on record 2.
  focus(list->macroList);
  QTest::keyClick(list->macroList, Qt::Key_Down);
  EXPECT_EQ(shown<editors::MacroEditor>("Form20"), nullptr);
  // Key_Enter is the keypad's key and Key_Return, used above, the main one; both must pick the
  // row.
  QTest::keyClick(list->macroList, Qt::Key_Enter);
  auto* e = shown<editors::MacroEditor>("Form20");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->record(), 2);
  EXPECT_EQ(e->macroNameBox->text(), "B");
}

TEST_F(MacroWindows, TheEditorDeletesAMacroAndTheListFollows) {
  addMacros();
  MacroListWindow* list = macroList();
  clickRow(list->macroList, 0);
  auto* e = shown<editors::MacroEditor>("Form20");
  ASSERT_NE(e, nullptr);
  e->pane()->clickItem("DELETEM");
  // Deleting record 1 moves the later ones down: B goes from 2 to 1, C from 3 to 2, and the keys
  // of record 3 disappear, so the numbering has no gap.
  EXPECT_EQ(count(Section::Macros), "2");
  EXPECT_EQ(record(Section::Macros, 1)[0], "B");
  EXPECT_EQ(record(Section::Macros, 2)[0], "C");
  EXPECT_EQ(key("MACRONAME(3)", "Macros"), "[NOT FOUND]");
  EXPECT_EQ(rows(list->macroList), QStringList({"B", "C"}));
  EXPECT_EQ(shown<editors::MacroEditor>("Form20"), nullptr);
}

// Registration meets a macro named like a program: the macro goes, through
// the macro editor's delete, and the macro list (loaded hidden) shows the
// rest.
TEST_F(MacroWindows, ADuplicateMacroIsRemovedThroughTheMacroEditor) {
  addMacros();
  // This becomes record 4, and its name is already that of a stored program.
  commands::CommandStore(ini()).append(Section::Macros, {"Editor", "[twice]", "#p1"});
  order->AddCommands();
  EXPECT_EQ(count(Section::Macros), "3");
  EXPECT_EQ(key("MACRONAME(4)", "Macros"), "[NOT FOUND]");
  EXPECT_FALSE(core::autoDeletePending());
  auto* list = dynamic_cast<MacroListWindow*>(core::loadedForm("Form19"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(rows(list->macroList), QStringList({"A", "B", "C"}));
  EXPECT_EQ(shown<editors::MacroEditor>("Form20"), nullptr);
  // The name stays registered after the macro is removed, because the program still owns it.
  EXPECT_TRUE(registered("Editor"));
}

TEST_F(MacroWindows, BothMacroWindowsOpenTheQuickReference) {
  addMacros();
  designer()->showHelp();
  EXPECT_NE(shown<QWidget>("Form21"), nullptr);
  // Closed here so that the last check can only be met by the editor's button opening the window
  // again.
  core::loadedForm("Form21")->close();
  MacroListWindow* list = macroList();
  clickRow(list->macroList, 0);
  auto* e = shown<editors::MacroEditor>("Form20");
  ASSERT_NE(e, nullptr);
  e->quickReferenceButton->click();
  EXPECT_NE(shown<QWidget>("Form21"), nullptr);
}

}  // namespace
