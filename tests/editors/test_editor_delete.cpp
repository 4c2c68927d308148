// Deleting a stored command: the record shown goes (not whatever row is
// selected), the section stays dense, macros keep running the commands they
// ran, the voice commands are registered again, and registration's
// duplicate repair goes through the owning editor's delete.
#include <QFile>

#include "character/MainWindow.h"
#include "core/AppState.h"
#include "core/ErrorReport.h"
#include "core/FormRegistry.h"
#include "editors/RecordDelete.h"
#include "support/EditorFixture.h"

using namespace editortest;
using commands::Section;

namespace {

struct RenumberCase {
  const char* script;
  Section section;
  int deleted;
  const char* after;  // nullptr: unchanged
  bool stepRemoved;
};

// A step is "#", a letter and a record number, and each section has its own letter: p for
// programs, w for web sites, k for keystrokes, m for mouse scripts. Deleting program 2 from
// "#p1#p2#p3" keeps p1, drops p2 and turns p3 into p2. A first step without "#" gets one when the
// script is rewritten. Numbers are read leniently: in "#p 3#pX#p2.5" with program 1 deleted, " 3"
// becomes 2, X stays, and 2.5 counts as 2 and becomes 1.
TEST(MacroRenumbering, StepsFollowTheirRecords) {
  const RenumberCase cases[] = {
      {"#p1#p2#p3", Section::Programs, 2, "#p1#p2", true},
      {"p3#h2", Section::Programs, 1, "#p2#h2", false},
      {"#p1#h2#sHello there", Section::Programs, 2, nullptr, false},
      {"#w2", Section::Programs, 1, nullptr, false},
      {"#w1#w3#sHi", Section::WebSites, 1, "#w2#sHi", true},
      {"#k4#m4", Section::SendKeys, 2, "#k3#m4", false},
      {"#k4#m4", Section::MouseScripts, 4, "#k4", true},
      {"#p 3#pX#p2.5", Section::Programs, 1, "#p2#pX#p1", false},
      {"#sp2#ap3", Section::Programs, 1, nullptr, false},
      {"#p2", Section::DataBase, 1, nullptr, false},
      {"#p2", Section::Macros, 1, nullptr, false},
      {"", Section::Programs, 1, nullptr, false},
  };
  for (const RenumberCase& c : cases) {
    SCOPED_TRACE(c.script);
    const auto r = editors::renumberMacroScript(QString::fromUtf8(c.script), c.section, c.deleted);
    if (!c.after) {
      // An empty result means that no step was touched, which a caller can tell apart from a
      // script rewritten to new text.
      EXPECT_FALSE(r.has_value());
      continue;
    }
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->script, QString::fromUtf8(c.after));
    EXPECT_EQ(r->stepRemoved, c.stepRemoved);
  }
}

class EditorDelete : public EditorFixture {
 protected:
  // The settings already hold the site News, so the sites are now News 1, Weather 2 and Mail 3,
  // and "#w1#w3" means News and Mail. The base class registered before these records existed, so
  // registration is repeated and its note dropped.
  EditorDelete() {
    commands::CommandStore store(ini());
    store.append(Section::WebSites, {"Weather", "https://weather.example.org", "[show weather]"});
    store.append(Section::WebSites, {"Mail", "https://mail.example.org", "[show mail]"});
    store.append(Section::Macros, {"Morning", "[good morning routine]", "#w1#w3#sDone"});
    store.append(Section::Macros, {"Work", "[work routine]", "#p2#w2"});
    store.append(Section::Macros, {"Keys", "[key routine]", "#k1"});
    order->AddCommands();
    order->savedSpokenBefore.clear();
  }
  bool registered(const QString& name) const {
    return host->character("character")->commands().item(name).has_value();
  }
};

// With site 1 gone, Weather and Mail move up to 1 and 2. Morning loses its step w1 and its w3
// becomes w2. In Work, w2 becomes w1 and p2 stays, since it names a program.
TEST_F(EditorDelete, DeletingAWebSiteRenumbersTheRestAndTheMacros) {
  editors::RecordEditor* e = open(Section::WebSites, 0);
  ASSERT_TRUE(registered("News"));
  e->pane()->clickItem("DELETEW");
  EXPECT_EQ(count(Section::WebSites), "2");
  EXPECT_EQ(record(Section::WebSites, 1), QStringList({"Weather", "https://weather.example.org", "[show weather]"}));
  EXPECT_EQ(record(Section::WebSites, 2), QStringList({"Mail", "https://mail.example.org", "[show mail]"}));
  // The keys of the last number must go too, or a third site would seem to be left after the
  // others have moved up.
  EXPECT_EQ(key("Webname(3)", "WebSites"), "[NOT FOUND]");
  EXPECT_EQ(record(Section::Macros, 1)[2], "#w2#sDone") << "the deleted site's step goes, the third site is now 2";
  EXPECT_EQ(record(Section::Macros, 2)[2], "#p2#w1");
  EXPECT_EQ(record(Section::Macros, 3)[2], "#k1");
  // One message covers all macros: it names those renumbered and those that lost a step, and
  // leaves out Keys, which has no web site step.
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_TRUE(messages()[0].contains("\"Work\"")) << messages()[0].toStdString();
  EXPECT_TRUE(messages()[0].contains("taken out of them: \"Morning\"")) << messages()[0].toStdString();
  EXPECT_FALSE(messages()[0].contains("Keys"));
  EXPECT_FALSE(registered("News")) << "a user's delete registers the commands again";
  EXPECT_TRUE(registered("Mail"));
  EXPECT_EQ(listRows(Section::WebSites), QStringList({"1. Weather", "2. Mail"}));
  EXPECT_EQ(openEditor(Section::WebSites), nullptr);
  EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

// The editor shows Mail, record 3, while the selection moves to News. Mail must go, so Morning
// loses w3 and its w1 still means News.
TEST_F(EditorDelete, TheRecordShownIsDeletedWhateverRowIsSelected) {
  editors::RecordEditor* e = open(Section::WebSites, 2);
  panel().sitesList->setCurrentRow(0);
  e->deleteRecord();
  EXPECT_EQ(count(Section::WebSites), "2");
  EXPECT_EQ(record(Section::WebSites, 1)[0], "News");
  EXPECT_EQ(record(Section::WebSites, 2)[0], "Weather");
  EXPECT_EQ(record(Section::Macros, 1)[2], "#w1#sDone");
}

TEST_F(EditorDelete, NothingIsDeletedWhenTheRecordMovedOrNoneIsShown) {
  editors::RecordEditor* e = open(Section::WebSites, 1);
  // The editor shows Weather as record 2, but after this removal number 2 is Mail. The delete is
  // refused, and the count of 2 comes from this removal alone.
  commands::CommandStore(ini()).remove(Section::WebSites, 1);
  e->deleteRecord();
  EXPECT_EQ(messages().back(), editors::changedMeanwhileMessage());
  EXPECT_EQ(count(Section::WebSites), "2");
  e->close();
  e = open(Section::Programs, -1);
  e->deleteRecord();
  EXPECT_EQ(messages().back(), editors::noRecordMessage());
  EXPECT_EQ(count(Section::Programs), "2");
}

TEST_F(EditorDelete, DeletingTheOnlyRecordLeavesNoKeys) {
  editors::RecordEditor* e = open(Section::DataBase, 0);
  e->pane()->clickItem("DELETED");
  EXPECT_EQ(count(Section::DataBase), "0");
  EXPECT_EQ(key("name(1)", "DataBase"), "[NOT FOUND]");
  EXPECT_FALSE(registered("CLAnn"));
  EXPECT_TRUE(messages().empty()) << "no macro names a contact";
}

// Registration meets a name twice: the later record goes, through its
// editor's delete, which renumbers the macros, refills the lists, closes
// that editor and leaves no automatic delete pending.
TEST_F(EditorDelete, DuplicateRepairGoesThroughTheOwningEditor) {
  // Renames Weather, so that sites 1 and 2 are both News and Mail is still 3. The repair removes
  // site 2: "#w1#w3" becomes "#w1#w2", and "#p2#w2" is left with "#p2".
  commands::CommandStore(ini()).change(Section::WebSites, 2, {{"Webname", "News"}});
  // This editor shows Mail, which is not the record to be removed. It is closed all the same,
  // because the number it holds is no longer right.
  editors::RecordEditor* web = open(Section::WebSites, 2);
  ASSERT_NE(web, nullptr);
  editors::RecordEditor* reply = open(Section::Retorio, 0);
  type(reply, "Text2", "Very well");
  reply->apply();  // re-registration meets "News" twice
  EXPECT_EQ(count(Section::WebSites), "2");
  EXPECT_EQ(record(Section::WebSites, 1)[0], "News");
  EXPECT_EQ(record(Section::WebSites, 2)[0], "Mail");
  EXPECT_EQ(record(Section::Macros, 1)[2], "#w1#w2#sDone");
  EXPECT_EQ(record(Section::Macros, 2)[2], "#p2");
  EXPECT_FALSE(core::autoDeletePending());
  EXPECT_EQ(openEditor(Section::WebSites), nullptr) << "the repair closes the web site editor";
  EXPECT_EQ(listRows(Section::WebSites), QStringList({"1. News", "2. Mail"}));
  // The repair runs in the middle of the reply's own Apply and must not cost the answer just
  // written.
  EXPECT_EQ(record(Section::Retorio, 1)[1], "Very well");
  EXPECT_TRUE(registered("Mail"));
}

// The marker is cleared on every way out, a failing delete included.
TEST_F(EditorDelete, TheAutomaticDeleteMarkerIsClearedWhenTheDeleteFails) {
  // The count is no longer a number, so the delete raises before it has moved a record.
  setKey("Amountofsites", "many", "WebSites");
  core::appState().AutoDeletePending = 2;
  // The index is the number of the record to delete. If the marker outlived the error, a later
  // delete by the user could be taken for an automatic one.
  core::appState().AutoDeleteIndex = 2;
  EXPECT_THROW(character::MainWindow::services().deleteRecord("Form9", "deleteweb"), core::TrailError);
  EXPECT_FALSE(core::autoDeletePending());
  EXPECT_EQ(key("Webname(2)", "WebSites"), "Weather") << "nothing changed";
}

TEST_F(EditorDelete, EditorsStillToComeDeleteThroughTheSameProcedure) {
  commands::CommandStore store(ini());
  store.append(Section::MouseScripts, {"Wiggle", "[wiggle]", "/tmp/wiggle.mrf"});
  store.append(Section::MouseScripts, {"Circle", "[circle]", "/tmp/circle.mrf"});
  store.append(Section::Macros, {"Mouse", "[mouse routine]", "#m2#m1"});
  core::appState().AutoDeletePending = 1;
  core::appState().AutoDeleteIndex = 1;
  character::MainWindow::services().deleteRecord("Form16", "deletecommand");
  EXPECT_EQ(count(Section::MouseScripts), "1");
  EXPECT_EQ(record(Section::MouseScripts, 1)[0], "Circle");
  // The three macros of the fixture come first, so Mouse is number 4. Deleting script 1 turns m2
  // into m1 and drops the old m1, which leaves "#m1".
  EXPECT_EQ(record(Section::Macros, 4)[2], "#m1");
  EXPECT_FALSE(core::autoDeletePending());
}

// An error inside a task item is recorded with the item clicked: the count
// is damaged behind the open editor, and its delete item fails.
TEST_F(EditorDelete, AnErrorInsideAnItemIsRecordedWithTheItem) {
  for (const editors::EditorKind& kind : editors::editorKinds()) {
    if (!kind.hasWindow || !kind.list) continue;
    SCOPED_TRACE(kind.window.toStdString());
    QString deleteKey;
    for (const editors::TaskItemSpec& i : kind.items)
      if (i.role == editors::TaskItemSpec::Role::Delete) deleteKey = i.key;
    // An empty section gets a made-up record, because the editor needs a row 0 to open on.
    if (count(kind.section) == u"0") {
      QStringList fields;
      for (const QString& f : commands::layout(kind.section).fields) fields << f + QStringLiteral(" one");
      commands::CommandStore(ini()).append(kind.section, fields);
    }
    editors::RecordEditor* e = open(kind.section, 0);
    ASSERT_NE(e, nullptr);
    const QString was = count(kind.section);
    // The count is damaged only after the editor is open, since filling the lists and opening need
    // it whole. The good value is kept in was.
    setKey(commands::layout(kind.section).countKey, QStringLiteral("lots"), commands::layout(kind.section).name);
    // Starts with no log, so that the text read below comes from this click and not from the kind
    // before.
    QFile::remove(core::errorLogPath());
    e->pane()->clickItem(deleteKey);
    const QString log = errorLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Call Stack: %1.%2_ItemClick(itm='%3')").arg(kind.window, kind.pane, deleteKey)))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("(itm=)"))) << log.toStdString();
    e->close();
    // Puts the good count back, so that the next kind's editor opens on sound settings.
    setKey(commands::layout(kind.section).countKey, was, commands::layout(kind.section).name);
  }
}

}  // namespace
