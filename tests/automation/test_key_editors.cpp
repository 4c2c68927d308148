// The keystroke editor (KeystrokeEditor) and the dictation key editors (DictationKeyAdder,
// DictationKeyChanger) in process: the palette appends to the key string box with the
// caret at its end, the menu flag is shown as stored and kept by Apply, a new
// dictation command ends the dictation key file, and the change window writes
// the command it loaded, in its own row, or nothing.
#include <QApplication>
#include <QCoreApplication>
#include <QFile>

#include "../editors/support/EditorFixture.h"
#include "automation/AutomationForms.h"
#include "controls/KeyPalette.h"
#include "automation/DictationKeyEditor.h"
#include "core/FormRegistry.h"
#include "editors/KeystrokeEditor.h"
#include "ScaledFont.h"

namespace {

using automation::DictationKeyAdder;
using automation::DictationKeyChanger;
using commands::Section;

// Runs the key editors on a settings folder whose dictation file holds three commands, each a
// phrase line followed by a key line. The Control Panel loads these pairs into two parallel lists,
// the editors take a row from there or add one, and Apply writes the file, which the tests compare
// byte for byte. The file has to be written before the panel loads, so the constructor removes a
// panel that is already there and the next use builds a new one.
class KeyEditors : public editortest::EditorFixture {
 protected:
  KeyEditors() {
    automation::provideAutomationForms();
    writeDictation("one\r\n{F1}\r\ntwo\r\n^c\r\nthree\r\n{ENTER}\r\n");
    // The panel reads the dictation key file when it loads.
    delete core::loadedForm(QStringLiteral("frmOptions"));
  }
  // A function of its own because ASSERT needs a void function and cannot stand in a constructor.
  // If the file does not open, only this helper returns early; the test itself goes on.
  void writeDictation(const QByteArray& bytes) {
    QFile f(folder.file(QStringLiteral("dictation.dat")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // A missing file and an empty one both give empty bytes, so a comparison with expected text
  // fails in either case.
  QByteArray dictationFile() const {
    QFile f(folder.file(QStringLiteral("dictation.dat")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  template <class W>
  W* shown(const char* name) {
    // A closed window may still be waiting for its deletion. Without this flush it could be found
    // as loaded, and a test that expects it gone would depend on the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* w = dynamic_cast<W*>(core::loadedForm(QString::fromLatin1(name)));
    return w && w->isVisible() ? w : nullptr;
  }
  // A double click on a dictation row (-1: none selected).
  DictationKeyChanger* openChange(int row) {
    // The row is selected first because the double click handler gets no row number and works on
    // the selection.
    panel::ControlPanel& p = panel();
    p.selectDictationRow(row);
    p.dictationPhraseDoubleClicked();
    return shown<DictationKeyChanger>("Form14");
  }
};

TEST_F(KeyEditors, TheKeystrokeEditorKeepsTheMenuFlagAndAppendsPaletteKeys) {
  // The flag is stored before the editor opens, since the editor reads it while loading. Settings
  // count records from 1 and open() counts rows from 0, so Seeonmenu(1) belongs to row 0.
  setKey("Seeonmenu(1)", "True", "SendKeys");
  auto* e = dynamic_cast<editors::KeystrokeEditor*>(open(Section::SendKeys, 0));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->keyNameBox->text(), "Beam");
  EXPECT_EQ(e->sendKeysBox->text(), "BEAM ME UP{ENTER}");
  EXPECT_TRUE(e->onMenuOption->isChecked()) << "the stored menu flag is shown";
  EXPECT_FALSE(e->changed());
  // Puts the caret inside the word on purpose: the palette key must still land at the end, not
  // after "BE".
  e->sendKeysBox->setCursorPosition(2);
  e->keyPalette->click("Command37");
  EXPECT_EQ(e->sendKeysBox->text(), "BEAM ME UP{ENTER}{F5}");
  EXPECT_EQ(e->sendKeysBox->cursorPosition(), e->sendKeysBox->text().size()) << "the caret stands after the new key";
  EXPECT_TRUE(e->changed());
  e->pane()->clickItem("APPLYKEY");
  EXPECT_EQ(record(Section::SendKeys, 1), QStringList({"Beam", "BEAM ME UP{ENTER}{F5}", "[beam me up]", "True"}));
  EXPECT_TRUE(host->character("character")->commands().item("Beam")->visible) << "still on the menu";

  // Opens the command again to load what Apply has just stored; the click on the option then
  // starts from the stored True.
  e = dynamic_cast<editors::KeystrokeEditor*>(open(Section::SendKeys, 0));
  ASSERT_NE(e, nullptr);
  e->onMenuOption->click();  // a click takes it off the menu again
  EXPECT_FALSE(e->onMenuOption->isChecked());
  e->pane()->clickItem("APPLYKEY");
  EXPECT_EQ(record(Section::SendKeys, 1)[3], "False");
  EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

// Ties the palette's button names to the key text they add. Keys are joined with nothing between
// them, so a modifier sign applies to the key clicked after it: Command27 and then Command33 give
// ^{F1}, which is Ctrl with F1.
TEST_F(KeyEditors, PaletteClicksBuildTheKeyString) {
  struct Case {
    std::vector<const char*> buttons;
    const char* keys;
  };
  const Case cases[] = {
      {{"Command27", "Command33"}, "^{F1}"},
      {{"Command21", "Command26", "Command13"}, "+%{TAB}"},
      {{"Command22", "Command10"}, "{SLEEP 5}{ENTER}"},
      {{"Command7", "Command9", "Command32", "Command28"}, "{END}{HOME}{SCROLLLOCK}{NUMLOCK}"},
      {{"Command48", "Command49", "Command50", "Command45", "Command47"},
       "{NUMPADSUBTRACT}{NUMPADDIVIDE}{NUMPADDECIMAL}{NUMPADMULTIPLY}{NUMPADADD}"},
  };
  auto* e = dynamic_cast<editors::KeystrokeEditor*>(open(Section::SendKeys, 0));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->keyPalette->button("Command22")->text(), "Insert Pause 5 Sec");
  for (const Case& c : cases) {
    // Clicks append to what is there, so each case has to start from an empty box.
    e->sendKeysBox->clear();
    for (const char* b : c.buttons) e->keyPalette->click(b);
    EXPECT_EQ(e->sendKeysBox->text(), c.keys);
  }
  e->helpButton->click();
  EXPECT_NE(shown<QWidget>("Form23"), nullptr);
}

// The first Apply comes with both boxes empty and must be refused with the window left open, as
// the rest of the test fills in that same window.
TEST_F(KeyEditors, AnAddedDictationCommandEndsTheFile) {
  panel().addDictationKeyButton->click();
  auto* add = shown<DictationKeyAdder>("Form13");
  ASSERT_NE(add, nullptr);
  add->pane()->clickItem("APPLYDK");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages().back(), "Please fill in all information before clicking apply.");
  add->phraseBox->setText("sign off");
  add->keyPalette->click("Command10");
  // Typed text and palette keys share the one box, so the second Command10 goes after "Regards"
  // and gives {ENTER}Regards{ENTER}.
  add->keysBox->setText(add->keysBox->text() + "Regards");
  add->keyPalette->click("Command10");
  add->pane()->clickItem("APPLYDK");
  EXPECT_EQ(dictationFile(),
            "one\r\n{F1}\r\ntwo\r\n^c\r\nthree\r\n{ENTER}\r\nsign off\r\n{ENTER}Regards{ENTER}\r\n");
  // Three commands were there before, so the new one is the fourth, and it is left selected at row
  // 3, counted from 0.
  EXPECT_EQ(panel().dictationPhrasesList->count(), 4);
  EXPECT_EQ(panel().dictationPhrasesList->currentRow(), 3);
  EXPECT_TRUE(spoken().contains("Successfully Saved Dictation Commands"));
  EXPECT_EQ(shown<DictationKeyAdder>("Form13"), nullptr);
}

// The dictation key editor shows its whole key palette and its task items,
// with normal fonts and fonts twice as large.
TEST_F(KeyEditors, TheDictationKeyEditorShowsAllItHolds) {
  for (const qreal scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    testing_support::ScaledFont font(scale);
    panel().addDictationKeyButton->click();
    auto* add = shown<DictationKeyAdder>("Form13");
    ASSERT_NE(add, nullptr);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();  // the layouts, inner ones after outer ones
    for (const controls::PaletteKey& k : controls::paletteKeys()) {
      QWidget* b = add->keyPalette->button(QString::fromLatin1(k.name));
      // The button's position is relative to its own parent, so it is mapped to the window before
      // the comparison. One pixel outside the window's rectangle counts as cut.
      EXPECT_TRUE(add->rect().contains(QRect(b->mapTo(add, QPoint(0, 0)), b->size()))) << k.name << " is cut";
    }
    for (const char* item : {"APPLYDK"}) {
      QWidget* w = add->pane()->itemWidget(QString::fromLatin1(item));
      ASSERT_NE(w, nullptr);
      EXPECT_TRUE(add->rect().contains(QRect(w->mapTo(add, QPoint(0, 0)), w->size()))) << item << " is cut";
    }
    add->close();
    // Really deletes the closed window, so the next round builds a new one under the larger font.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// One edit in the change window and what must come of it. An empty function in the second step
// means that nothing happens in the panel meanwhile.
struct RowCase {
  const char* name;
  int row;                                    // double-clicked
  std::function<void(panel::ControlPanel&)> meanwhile;  // done in the panel while the window is open
  const char* phrase;
  const char* keys;
  QString message;        // the refusal; empty: written
  const char* file;       // the file afterwards
};

class ChangeRow : public KeyEditors, public ::testing::WithParamInterface<RowCase> {};

TEST_P(ChangeRow, WritesTheLoadedCommandOrNothing) {
  const RowCase& c = GetParam();
  DictationKeyChanger* w = openChange(c.row);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->phraseBox->text(), panel().dictationPhrasesList->item(c.row)->text());
  EXPECT_EQ(w->keysBox->text(), panel().dictationKeysList->item(c.row)->text());
  // Runs between loading the window and Apply, which is when the panel's rows can move away from
  // what the window has loaded.
  if (c.meanwhile) c.meanwhile(panel());
  w->phraseBox->setText(c.phrase);
  w->keysBox->setText(c.keys);
  w->pane()->clickItem("APPLYDKC");
  if (c.message.isEmpty()) {
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages().empty()) << messages().front().toStdString();
    EXPECT_EQ(shown<DictationKeyChanger>("Form14"), nullptr);
  } else {
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages().back(), c.message);
    // A refusal leaves the very same window open, so the text typed into it is not lost.
    EXPECT_EQ(shown<DictationKeyChanger>("Form14"), w);
  }
  EXPECT_EQ(dictationFile(), QByteArray(c.file));
}

// Has to match the text the fixture's constructor writes, or the refused cases would fail for the
// wrong reason.
const char* kUnchanged = "one\r\n{F1}\r\ntwo\r\n^c\r\nthree\r\n{ENTER}\r\n";

// The window remembers its row and what it loaded there, not the panel's selection. Moving the
// selection to row 2 therefore still writes row 1. Deleting row 0 moves "three" into row 1, which
// no longer matches the loaded "two", so Apply refuses. A line break is refused because the file
// keeps one line for each field, and an extra line would shift all the pairs after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeRow,
    ::testing::Values(
        RowCase{"Changed", 1, nullptr, "copy that", "^c", {}, "one\r\n{F1}\r\ncopy that\r\n^c\r\nthree\r\n{ENTER}\r\n"},
        RowCase{"SelectionMovedMeanwhile", 1, [](panel::ControlPanel& p) { p.selectDictationRow(2); }, "copy", "^c", {},
                "one\r\n{F1}\r\ncopy\r\n^c\r\nthree\r\n{ENTER}\r\n"},
        RowCase{"UnchangedStillWrites", 0, nullptr, "one", "{F1}", {}, kUnchanged},
        RowCase{"RowDeletedMeanwhile", 1,
                [](panel::ControlPanel& p) {
                  // Deletes in the panel's list; the file stays as it was, which is why this case
                  // still expects the unchanged text.
                  p.selectDictationRow(0);
                  p.dictationPhraseKeyPressed(Qt::Key_Delete, 0);
                },
                "copy", "^c", automation::dictationChangedMeanwhileMessage(), kUnchanged},
        RowCase{"RowChangedMeanwhile", 2,
                [](panel::ControlPanel& p) {
                  p.selectDictationRow(2);
                  // The phrase still matches here and only the key differs, so the check has to
                  // cover both halves of the command.
                  p.replaceSelectedDictationKey("three", "{TAB}");
                },
                "four", "{ENTER}", automation::dictationChangedMeanwhileMessage(), kUnchanged},
        RowCase{"EmptyPhrase", 0, nullptr, "", "{F1}", "Please complete all fields before clicking apply", kUnchanged},
        RowCase{"LineBreakInThePhrase", 0, nullptr, "one\ntwo", "{F1}", automation::dictationLineBreakMessage(),
                kUnchanged}),
    [](const auto& info) { return std::string(info.param.name); });

// The second check is the stricter one: shown() also gives null for a hidden window, while this
// one proves that none was loaded at all.
TEST_F(KeyEditors, NoRowSelectedOpensNoChangeWindow) {
  EXPECT_EQ(openChange(-1), nullptr);
  EXPECT_EQ(core::loadedForm("Form14"), nullptr);
}

}  // namespace
