// The mouse script editor (MouseScriptEditor): Apply writes the three fields (the
// voice phrase as typed) or refuses with its message, the location must name
// a recording, browsing counts as an edit, "Record New Mouse Script" opens
// the recorder while the editor keeps its record, and a delete registers the
// voice commands again.
#include <QFile>
#include <QPushButton>
#include <map>

#include "automation/MouseRecorder.h"
#include "commands/Dispatcher.h"
#include "support/EditorFixture.h"

using namespace editortest;
using commands::Section;

namespace {

// Drives the editor as a user would, with typed text and task pane clicks, over two stored
// scripts, Wiggle and Circle, whose recording files exist on disk. open() takes a row counted from
// zero, while record() and the editor's own record number count from one, so row 1 is record 2.
// Results are then read from the editor's boxes, the stored records, the messages, and the
// registrations noted by the order object.
class MouseEditor : public EditorFixture {
 protected:
  // The recordings are written first because Apply refuses a location that names no file.
  // AddCommands runs once here, so savedSpokenBefore is emptied last; WritesOrRefuses can then
  // expect exactly one entry, the one its own Apply causes.
  MouseEditor() {
    recording = folder.file("scripts/wiggle.mrf");
    other = folder.file("scripts/circle.mrf");
    for (const QString& f : {recording, other}) testing_support::writeAll(f, QByteArray(26, '\0'));
    commands::CommandStore store(ini());
    store.append(Section::MouseScripts, {"Wiggle", "[wiggle]", recording});
    store.append(Section::MouseScripts, {"Circle", "[circle]", other});
    automation::installMouseRecorder();
    order->AddCommands();
    order->savedSpokenBefore.clear();
  }
  // The services are one shared object that outlives the test, so a default one is put back to
  // keep this test's settings from reaching the next.
  ~MouseEditor() override { commands::engineServices() = commands::EngineServices{}; }
  void clickItem(editors::RecordEditor* e, const QString& key) { e->pane()->clickItem(key); }

  QString recording, other;
};

TEST_F(MouseEditor, OpensOnTheSelectedRecord) {
  editors::RecordEditor* e = open(Section::MouseScripts, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->objectName(), "Form16");
  EXPECT_EQ(e->windowTitle(), "Voice Mouse Script - Circle");
  EXPECT_EQ(e->boxText("Text1"), "Circle");
  EXPECT_EQ(e->boxText("Text2"), other);
  EXPECT_EQ(e->boxText("Text3"), "[circle]");
  EXPECT_FALSE(e->changed());
  // The caption keeps the name read at load.
  type(e, "Text1", "Round");
  EXPECT_EQ(e->windowTitle(), "Voice Mouse Script - Circle");
}

// The cases are built before any fixture exists, when the temporary folder is not known yet, so
// paths are written as $other and $rec and filled in by the test. A refused case leaves stored
// empty, as it is not looked at.
struct MouseApplyCase {
  const char* name;
  std::map<QString, QString> edits;
  QString message;  // empty: written
  QStringList stored;
};

class MouseApply : public MouseEditor, public ::testing::WithParamInterface<MouseApplyCase> {};

TEST_P(MouseApply, WritesOrRefuses) {
  const MouseApplyCase& c = GetParam();
  editors::RecordEditor* e = open(Section::MouseScripts, 0);
  const QStringList before = record(Section::MouseScripts, 1);
  // The map is walked in key order, so AnotherRecording types Text1 before Text2. The text is
  // copied because replace() changes its string and the case is const.
  for (const auto& [box, text] : c.edits) type(e, box, QString(text).replace("$other", other));
  clickItem(e, "APPLYM");
  // A refusal must leave the stored record as it was and keep the editor open, so that the user
  // can correct the entry.
  if (!c.message.isEmpty()) {
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), c.message);
    EXPECT_EQ(record(Section::MouseScripts, 1), before);
    EXPECT_NE(openEditor(Section::MouseScripts), nullptr);
    return;
  }
  QStringList expected = c.stored;
  expected.replaceInStrings("$other", other).replaceInStrings("$rec", recording);
  EXPECT_EQ(record(Section::MouseScripts, 1), expected);
  // Apply rewrites the record in place: the count stays at 2 and the editor closes afterwards.
  EXPECT_EQ(count(Section::MouseScripts), "2") << "the count is not written";
  ASSERT_EQ(order->savedSpokenBefore.size(), 1u);
  EXPECT_FALSE(order->savedSpokenBefore[0]) << "registered, then \" Changes Saved\"";
  EXPECT_TRUE(spoken().contains(" Changes Saved"));
  EXPECT_EQ(openEditor(Section::MouseScripts), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MouseApply,
    ::testing::Values(
        MouseApplyCase{"PhraseStoredAsTyped", {{"Text3", "[wig][gle])(now"}}, {}, {"Wiggle", "[wig][gle])(now", "$rec"}},
        MouseApplyCase{"AnotherRecording", {{"Text2", "$other"}, {"Text1", "Wobble"}}, {}, {"Wobble", "[wiggle]", "$other"}},
        MouseApplyCase{"EmptyName", {{"Text1", ""}}, "Please complete all fields before clicking apply"},
        MouseApplyCase{"EmptyLocation", {{"Text2", ""}}, "Please complete all fields before clicking apply"},
        MouseApplyCase{"LocationNamesNoFile",
                       {{"Text2", "/nowhere/x.mrf"}},
                       "The script location must name a mouse recording file. Choose one with the \"...\" button."},
        MouseApplyCase{"NameOfAnotherCommand", {{"Text1", "Circle"}}, editors::nameTakenMessage("Circle")}),
    [](const auto& info) { return std::string(info.param.name); });

// The change flag goes up on the click itself: after a cancelled dialog the box still holds the
// old path, yet changed() is true. Only a chosen file alters the box, and only Apply stores it.
TEST_F(MouseEditor, BrowseSetsTheChangeFlagEvenWhenCancelled) {
  editors::RecordEditor* e = open(Section::MouseScripts, 0);
  dialogs->cancel();
  e->findChild<QPushButton*>("Command1")->click();
  EXPECT_TRUE(e->changed());
  EXPECT_EQ(e->boxText("Text2"), recording);
  EXPECT_EQ(panel().fileDialog.InitDir, platform::programFolder() + "/scripts");
  dialogs->type(other);
  e->findChild<QPushButton*>("Command1")->click();
  EXPECT_EQ(e->boxText("Text2"), other);
  clickItem(e, "APPLYM");
  EXPECT_EQ(record(Section::MouseScripts, 1)[2], other);
}

// The same editor object must still be loaded after the recorder opens, with the unsaved name
// "Edited" in its box and record 2 as its target.
TEST_F(MouseEditor, RecordNewMouseScriptOpensTheRecorderAndKeepsTheRecord) {
  editors::RecordEditor* e = open(Section::MouseScripts, 1);
  type(e, "Text1", "Edited");
  clickItem(e, "RUNRECORD");
  QWidget* recorder = core::loadedForm("Form15");
  ASSERT_NE(recorder, nullptr);
  EXPECT_TRUE(recorder->isVisible());
  ASSERT_EQ(openEditor(Section::MouseScripts), e);
  EXPECT_EQ(e->boxText("Text1"), "Edited");
  EXPECT_EQ(e->record(), 2);
}

TEST_F(MouseEditor, DeleteRegistersTheVoiceCommandsAgain) {
  editors::RecordEditor* e = open(Section::MouseScripts, 0);
  // The fixture has already registered the commands once, so the delete is measured as a
  // difference from here.
  const int registrations = order->registrations;
  clickItem(e, "DELETEM");
  EXPECT_EQ(count(Section::MouseScripts), "1");
  // Deleting record 1 moves Circle down from 2 to 1, and the list row is renumbered to match.
  EXPECT_EQ(record(Section::MouseScripts, 1)[0], "Circle");
  EXPECT_EQ(order->registrations, registrations + 1);
  EXPECT_EQ(listRows(Section::MouseScripts), QStringList{"1. Circle"});
  EXPECT_EQ(openEditor(Section::MouseScripts), nullptr);
}

}  // namespace
