// Apply in every record editor: what is refused and with which message,
// which fields are written (and how they are normalised), the order of the
// spoken " Changes Saved" and the re-registration, the list refresh, and
// that the window closes only after a write.
#include <QApplication>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <functional>
#include <map>

#include "automation/AutomationForms.h"
#include "controls/KeyPalette.h"
#include "core/AppState.h"
#include "core/FormRegistry.h"
#include "platform/Launcher.h"
#include "support/EditorFixture.h"
#include "ScaledFont.h"

using namespace editortest;
using commands::Section;

namespace {

const QString kCompleteAll = QStringLiteral("Please complete all fields before clicking apply.");

// The message decides which way a case is checked: with a text the Apply must be refused and
// change nothing, and when it is empty the record must be written. The stored map names only the
// fields that change.
struct ApplyCase {
  const char* name;
  Section section;
  int row;                               // selected list row when the editor opens (-1: none)
  std::map<QString, QString> edits;      // box -> new text
  QString message;                       // the refusal shown; empty: the record is written
  std::map<QString, QString> stored;     // field -> value after Apply (when written)
  bool speakFirst = false;               // " Changes Saved" before the re-registration
  std::function<void(EditorFixture&, editors::RecordEditor*)> before;  // after opening, before Apply
};

// EditorFixture is already a test fixture, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in a second testing::Test base.
class EditorApply : public EditorFixture, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(EditorApply, WritesOrRefuses) {
  const ApplyCase& c = GetParam();
  editors::RecordEditor* e = open(c.section, c.row);
  ASSERT_NE(e, nullptr);
  // List rows count from 0 and records from 1. With no row selected, row -1 gives record number 0,
  // which is no record.
  const int n = c.row + 1;
  const QStringList old = record(c.section, n);
  for (const auto& [box, text] : c.edits) type(e, box, text);
  if (c.before) c.before(*this, e);
  // Read again after the hook, because the hook may change the store itself. In
  // RecordMovedMeanwhile it removes record 1, and comparing with the record as first read would
  // blame Apply for that change.
  const QStringList beforeApply = record(c.section, n);
  const int registrations = order->registrations;
  // The key of the Apply item differs from kind to kind, so it is looked up by role.
  e->pane()->clickItem(editors::taskItem(e->kind(), editors::TaskItemSpec::Role::Apply)->key);

  if (!c.message.isEmpty()) {
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), c.message);
    EXPECT_EQ(record(c.section, n), beforeApply) << "nothing is written";
    EXPECT_EQ(order->registrations, registrations);
    EXPECT_NE(openEditor(c.section), nullptr) << "the window stays open with its edits";
    // A refusal must not cost the user the typing. The pointer is still good here because the
    // window has just been found open.
    for (const auto& [box, text] : c.edits) EXPECT_EQ(e->boxText(box), text);
    return;
  }
  // The text after << is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(messages().empty()) << messages().front().toStdString();
  const QStringList now = record(c.section, n);
  const QStringList& fields = commands::layout(c.section).fields;
  // Goes through all the fields of the section and not just the expected ones: a field that the
  // case does not name must still hold its old value, so a stray write shows up too.
  for (int i = 0; i < fields.size(); ++i) {
    const auto it = c.stored.find(fields[i]);
    EXPECT_EQ(now[i], it == c.stored.end() ? old[i] : it->second) << fields[i].toStdString();
  }
  // The fixture emptied this list, so one entry means that Apply registered the commands exactly
  // once. Being an ASSERT, it also guards the index below.
  ASSERT_EQ(order->savedSpokenBefore.size(), 1u) << "registered once";
  EXPECT_EQ(order->savedSpokenBefore[0], c.speakFirst);
  EXPECT_TRUE(spoken().contains(editors::kChangesSaved));
  EXPECT_EQ(openEditor(c.section), nullptr) << "Apply closes the window";
  EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

// Voice phrases get a blank between "][" and between ")(", but not between "](": "[a][b](c)(d)" is
// stored as "[a] [b](c) (d)". In a reply each line break, "\n" or "\r\n", becomes one blank. A
// program's name must not be that of another command, and contacts are registered with CL in
// front, so the contact Ann makes "CLAnn" a taken name.
std::vector<ApplyCase> cases() {
  return {
      {"ProgramCommandLine", Section::Programs, 0, {{"Text2", "/usr/bin/xterm -e top"}}, {},
       {{"program exe", "/usr/bin/xterm -e top"}, {"onmenu", "False"}}},
      {"ProgramVoicePhraseAndMenu", Section::Programs, 1, {{"Text3", "[a][b](c)(d)"}}, {},
       {{"voice", "[a] [b](c) (d)"}, {"onmenu", "True"}}, false,
       [](EditorFixture&, editors::RecordEditor* e) { e->findChild<QRadioButton*>("Option1")->click(); }},
      {"ProgramEmptyBox", Section::Programs, 0, {{"Text1", ""}}, kCompleteAll},
      {"ProgramNameOfAKeystrokeCommand", Section::Programs, 0, {{"Text1", "Beam"}},
       editors::nameTakenMessage("Beam")},
      {"ProgramNameOfABuiltInCommand", Section::Programs, 0, {{"Text1", "help"}}, editors::nameTakenMessage("help")},
      {"ProgramNameOfAContactCommand", Section::Programs, 0, {{"Text1", "CLAnn"}}, editors::nameTakenMessage("CLAnn")},
      {"NoRowSelected", Section::Programs, -1, {{"Text1", "Something"}}, editors::noRecordMessage()},
      {"RecordMovedMeanwhile", Section::Programs, 0, {{"Text1", "Renamed"}}, editors::changedMeanwhileMessage(), {},
       false,
       [](EditorFixture& f, editors::RecordEditor*) {
         // With record 1 gone, the second program takes its number while the editor still shows
         // the first. Writing by number alone would overwrite the wrong program.
         commands::CommandStore(f.settingsFile()).remove(Section::Programs, 1);
       }},
      {"WebAddressAsTyped", Section::WebSites, 0, {{"Text2", "www.example.org"}, {"Text3", "[see](the)(news)"}}, {},
       {{"Webaddress", "www.example.org"}, {"VoiceCommand", "[see](the) (news)"}}, true},
      {"WebEmptyAddress", Section::WebSites, 0, {{"Text2", ""}}, kCompleteAll},
      {"ContactRenamed", Section::DataBase, 0, {{"text15", "Bob"}, {"text14", " 0800 "}, {"DBEMail", ""}}, {},
       {{"name", "Bob"}, {"phone", " 0800 "}, {"email", ""}}, true},
      {"ContactEmptyVoice", Section::DataBase, 0, {{"Text16", ""}},
       "Please enter a name and a voice command before clicking apply."},
      {"ReplyOverSeveralLines", Section::Retorio, 0,
       {{"Text1", "[how are you][today]"}, {"Text2", "Fine\nthank you\r\nand you?"}}, {},
       {{"USAY", "[how are you] [today]"}, {"ISAY", "Fine thank you and you?"}}},
      {"ReplyEmptyAnswerIsKept", Section::Retorio, 0, {{"Text2", ""}}, {}, {{"ISAY", ""}}},
      {"ReplyEmptyPhrase", Section::Retorio, 0, {{"Text1", ""}},
       "Please enter what you say (\"If You Say\") before clicking apply."},
      {"CartoonRenamed", Section::CartoonScripts, 0, {{"Text1", "Big Show"}}, {}, {{"CNAME", "Big Show"}}},
      {"CartoonLocationNamesNoFile", Section::CartoonScripts, 0, {{"Text2", "/nowhere/show.ztk"}},
       editors::noScriptFileMessage()},
      {"CartoonLocationEmpty", Section::CartoonScripts, 0, {{"Text2", ""}}, editors::noScriptFileMessage()},
      {"CartoonEmptyVoice", Section::CartoonScripts, 0, {{"Text3", ""}},
       "Please enter a script name and a voice command before clicking apply."},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorApply, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

class EditorApplyDetails : public EditorFixture {};

// The script's path contains a blank and names a file that exists, and it comes back in quotes. In
// the table above, "/usr/bin/xterm -e top" has blanks as well but is stored as typed, because
// there they separate arguments.
TEST_F(EditorApplyDetails, AProgramPathWithABlankIsStoredQuoted) {
  editors::RecordEditor* e = open(Section::Programs, 0);
  type(e, "Text2", script);
  e->apply();
  EXPECT_EQ(record(Section::Programs, 1)[1], u'"' + script + u'"');
}

// An Apply without an edit neither checks the boxes nor registers, and it leaves the window open.
TEST_F(EditorApplyDetails, ApplyWithoutAnEditDoesNothing) {
  setKey("Webname(1)", "", "WebSites");  // an empty box does not matter without an edit
  editors::RecordEditor* e = open(Section::WebSites, 0);
  e->apply();
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(order->registrations, 1) << "only the fixture's own registration";
  EXPECT_NE(openEditor(Section::WebSites), nullptr);
}

// The registered commands must follow the rename as the list does: the new name can be spoken and
// the old one is gone. The row number in front of each list entry is not part of the name.
TEST_F(EditorApplyDetails, TheListShowsTheNewNameAndNoRowIsSelected) {
  editors::RecordEditor* e = open(Section::Programs, 1);
  type(e, "Text1", "Terminal");
  e->apply();
  EXPECT_EQ(listRows(Section::Programs), QStringList({"1. Editor", "2. Terminal"}));
  EXPECT_EQ(panel().programsList->ListIndex(), -1);
  EXPECT_TRUE(host->character("character")->commands().item("Terminal").has_value());
  EXPECT_FALSE(host->character("character")->commands().item("Shell").has_value());
}

// The record has the new phrase while the list still shows the old one, because this editor does
// not refill its list after a write.
TEST_F(EditorApplyDetails, TheReplyEditorLeavesTheListAsItWas) {
  editors::RecordEditor* e = open(Section::Retorio, 0);
  type(e, "Text1", "[how do you do]");
  e->apply();
  EXPECT_EQ(listRows(Section::Retorio), QStringList({"1. [how are you]"}));
  EXPECT_EQ(record(Section::Retorio, 1)[0], "[how do you do]");
}

// Row 1 stands for record 2, but loading the form again returns the same window, still on record 1
// and with its unsaved text. Switching records here would lose the edit without a word.
TEST_F(EditorApplyDetails, ASecondDoubleClickBringsTheOpenEditorForwardWithItsRecord) {
  editors::RecordEditor* e = open(Section::Programs, 0);
  type(e, "Text1", "Changed");
  panel().programsList->setCurrentRow(1);
  core::loadForm("Form7");
  EXPECT_EQ(openEditor(Section::Programs), e);
  EXPECT_EQ(e->record(), 1);
  EXPECT_EQ(e->boxText("Text1"), "Changed");
}

TEST_F(EditorApplyDetails, EveryBoxShowsNotFoundWithNoRowSelected) {
  editors::RecordEditor* e = open(Section::DataBase, -1);
  EXPECT_EQ(e->record(), 0);
  for (const editors::FieldSpec& f : e->kind().fields) EXPECT_EQ(e->boxText(f.box), "[NOT FOUND]");
}

// The title carries the name read when the editor opened and does not follow the typing.
TEST_F(EditorApplyDetails, CloseWritesNothing) {
  editors::RecordEditor* e = open(Section::CartoonScripts, 0);
  EXPECT_EQ(e->windowTitle(), "Cartoon Script - Show");
  type(e, "Text1", "Other");
  EXPECT_EQ(e->windowTitle(), "Cartoon Script - Show");
  e->pane()->clickItem("EXIT2MAINC");
  EXPECT_EQ(openEditor(Section::CartoonScripts), nullptr);
  EXPECT_EQ(record(Section::CartoonScripts, 1)[0], "Show");
  EXPECT_TRUE(messages().empty());
}

TEST_F(EditorApplyDetails, BrowseForAScriptAndCancel) {
  editors::RecordEditor* e = open(Section::CartoonScripts, 0);
  // The dialog runs inside the click, so its answer has to be set before the button is pressed.
  dialogs->cancel();
  e->findChild<QPushButton*>("Command1")->click();
  EXPECT_TRUE(e->changed()) << "browsing counts as an edit, even when cancelled";
  EXPECT_EQ(e->boxText("Text2"), script);
  const QString other = folder.file("scripts/other.ztk");
  // Creates an empty file. Apply refuses a location that names no file, so the path alone would
  // not get through.
  QFile(other).open(QIODevice::WriteOnly);
  dialogs->type(other);
  e->findChild<QPushButton*>("Command1")->click();
  EXPECT_EQ(e->boxText("Text2"), other);
  EXPECT_EQ(panel().fileDialog.InitDir, platform::programFolder() + "/scripts");
  e->apply();
  EXPECT_EQ(record(Section::CartoonScripts, 1)[2], other);
}

// "Design New Cartoon Script": the character hides and stops listening only
// once the cartoon program runs.
TEST_F(EditorApplyDetails, DesignNewCartoonScriptStartsZantorFirst) {
  // The failing start comes first: it must leave everything as it was and write to the error log,
  // and the successful one must switch everything off.
  for (bool starts : {false, true}) {
    SCOPED_TRACE(starts);
    auto launcher = std::make_shared<platform::RecordingLauncher>();
    launcher->succeed = starts;
    platform::ScopedService<platform::Launcher> guard(launcher);
    // Set again in each pass, so that both begin with the character listening and both timers on,
    // whatever the pass before has changed.
    core::appState().ContinuousListening = true;
    order->listenTimer = true;
    order->chatterTimer = true;
    auto c = host->character("character");
    c->show();
    host->runQueue();
    // The checks below count phrases, so whatever was said up to here is read off first.
    spoken();
    editors::RecordEditor* e = open(Section::CartoonScripts, 0);
    e->pane()->clickItem("RUNRECORDC");
    host->runQueue();
    ASSERT_EQ(launcher->calls.size(), 1u);
    EXPECT_TRUE(launcher->calls[0].program.endsWith("Zantor")) << launcher->calls[0].program.toStdString();
    // The next four checks share one rule: what was on stays on if the program did not start.
    // Otherwise the character would hide and stop listening with nothing to take its place.
    EXPECT_EQ(c->visible(), !starts);
    EXPECT_EQ(core::appState().ContinuousListening, !starts);
    EXPECT_EQ(order->listenTimer, !starts);
    EXPECT_EQ(order->chatterTimer, !starts);
    const QStringList said = spoken();
    if (starts) {
      ASSERT_EQ(said.size(), 1);
      EXPECT_TRUE(said[0].contains(" press the Scroll Lock key say " + c->name() + " and I will return"));
    } else {
      EXPECT_TRUE(said.isEmpty());
      EXPECT_TRUE(errorLog().contains("Call Stack: Form12.vbalExplorerBarCtl4_ItemClick(itm='RUNRECORDC')"))
          << errorLog().toStdString();
    }
    EXPECT_NE(openEditor(Section::CartoonScripts), nullptr) << "the editor stays open";
    e->close();
  }
}

// Every editor window is as large as what it holds, with normal fonts and
// with fonts twice as large (a 200% desktop): each task item shows whole
// in its pane without a scroll bar (the macro editor's fourth item, "Close
// This Window", was cut), and each box lies inside the window.
TEST_F(EditorApplyDetails, EveryEditorShowsAllItHolds) {
  // The loop visits each kind that has a window, so the automation forms are needed besides those
  // that the fixture provides.
  automation::provideAutomationForms();
  for (const qreal scale : {1.0, 2.0}) {
    // The scaled font holds for one pass of the outer loop, so each window is opened and measured
    // while it is in force.
    testing_support::ScaledFont font(scale);
    for (const editors::EditorKind& kind : editors::editorKinds()) {
      if (!kind.hasWindow) continue;
      SCOPED_TRACE(kind.window.toStdString() + " at " + std::to_string(scale));
      // A kind without a list has no row to select, so its form is loaded directly. Both ways end
      // with the same look-up in openEditor().
      if (kind.list) open(kind.section, -1);
      else core::loadForm(kind.window);
      editors::RecordEditor* e = openEditor(kind.section);
      ASSERT_NE(e, nullptr);
      for (int i = 0; i < 5; ++i) QApplication::processEvents();  // the layouts, inner ones after outer ones
      auto* scroll = e->pane()->findChild<QScrollArea*>();
      ASSERT_NE(scroll, nullptr);
      EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "the pane scrolls";
      for (const editors::TaskItemSpec& item : kind.items) {
        QWidget* w = e->pane()->itemWidget(item.key);
        ASSERT_NE(w, nullptr) << item.key.toStdString();
        // The item's rectangle is taken in the viewport's coordinates, where anything past the
        // edge is cut. In a viewport 200 high, an item that starts at 180 and is 30 high ends at
        // 209, beyond the last visible row 199, and the check fails.
        const QRect inView(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(inView))
            << item.key.toStdString() << " is cut: " << inView.bottom() << " below " << scroll->viewport()->height();
      }
      // The keystroke editor's key palette too, button by button.
      if (auto* palette = e->findChild<controls::KeyPalette*>())
        for (const controls::PaletteKey& k : controls::paletteKeys()) {
          QWidget* b = palette->button(QString::fromLatin1(k.name));
          // Buttons and boxes may sit inside other widgets, so their positions are mapped to the
          // window before they are compared with its rectangle.
          EXPECT_TRUE(e->rect().contains(QRect(b->mapTo(e, QPoint(0, 0)), b->size()))) << k.name << " is cut";
        }
      for (const editors::FieldSpec& field : kind.fields) {
        QWidget* box = e->box(field.box);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(e->rect().contains(QRect(box->mapTo(e, QPoint(0, 0)), box->size()))) << field.box.toStdString();
      }
      e->close();
      // Delivers the deletion now, so that the next kind does not meet this window, or its font
      // size, again.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
}

}  // namespace
