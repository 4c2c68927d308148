// Zantor's script editor: choosing a character and an entry, the three
// prompts and their empty answers, Add and its refusals, the step lists kept
// in step (row selection, DEL), the position panels (Show, Insert Move
// Action), New's confirmation and the menus.
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QtTest/QTest>

#include "cartoon/AboutWindow.h"
#include "controls/ChameleonButton.h"
#include "support/ZantorFixture.h"

namespace {

using Editor = zantor_support::ZantorFixture;

// One user action: "char:<name>", "entry:<name>", "add", "type:<answer>"
// (the next input box's answer), "cancel" (the next input box cancelled).
struct Case {
  const char* name;
  std::vector<const char*> actions;
  QStringList steps;      // the script afterwards
  QStringList prompts;    // the titles of the input boxes shown
  QStringList messages;   // the messages shown
  const char* pending;    // pendingEntry afterwards
};

TEST_F(Editor, ChoicesPromptsAndAdd) {
  const Case cases[] = {
      {"the Director asks for the pause at once; every Add repeats the step",
       {"type:2", "char:Director", "add", "add"},
       {"Director|Pause|2", "Director|Pause|2", "Director|Pause|2"},
       {"DIRECTOR INSERT SECONDS"}, {}, "2"},
      {"a speech is taken as typed",
       {"char:Genie", "type:Hello \\emp\\there", "entry:SPEAK"},
       {"Genie|Speak|Hello \\emp\\there"}, {"INSERT TEXT TO SPEAK"}, {}, "Hello \\emp\\there"},
      {"a point is taken as typed",
       {"char:Merlin", "type:100 forty", "entry:MoveToPoint"},
       {"Merlin|MoveToPoint|100 forty"}, {"INSERT MOVE TO X AND Y AXIS"}, {}, "100 forty"},
      {"a cancelled speech adds nothing and Add refuses",
       {"char:Peedy", "cancel", "entry:SPEAK", "add"},
       {}, {"INSERT TEXT TO SPEAK"}, {"Cannot use SPEAK event without an entry."}, ""},
      {"an empty point adds nothing and Add refuses",
       {"char:Genie", "type:", "entry:MoveToPoint", "add"},
       {}, {"INSERT MOVE TO X AND Y AXIS"}, {"Cannot use MoveToPoint event without an entry."}, ""},
      {"a cancelled pause and Add",
       {"cancel", "char:Director", "add"},
       {}, {"DIRECTOR INSERT SECONDS"}, {"Cannot use Pause event without an entry."}, ""},
      {"a cancelled prompt clears the entry given before",
       {"char:Genie", "type:first", "entry:SPEAK", "cancel", "entry:SPEAK", "add"},
       {"Genie|Speak|first"}, {"INSERT TEXT TO SPEAK", "INSERT TEXT TO SPEAK"},
       {"Cannot use SPEAK event without an entry."}, ""},
      {"an animation asks nothing", {"char:Genie", "entry:Wave", "add"}, {"Genie|Action|Wave"}, {}, {}, ""},
      {"Add before any choice", {"add"}, {"|Action|"}, {}, {}, ""},
      {"a new character selects Acknowledge and keeps the entry",
       {"char:Genie", "type:hi", "entry:SPEAK", "char:Merlin", "add"},
       {"Genie|Speak|hi", "Merlin|Action|Acknowledge"}, {"INSERT TEXT TO SPEAK"}, {}, "hi"},
      {"the same entry picked again asks again",
       {"char:Peedy", "type:one", "entry:SPEAK", "type:two", "entry:SPEAK"},
       {"Peedy|Speak|one", "Peedy|Speak|two"}, {"INSERT TEXT TO SPEAK", "INSERT TEXT TO SPEAK"}, {}, "two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form = std::make_unique<cartoon::ScriptEditorWindow>(host);
    dialogs->asked.clear();
    for (const char* a : c.actions) {
      const QString action = QString::fromUtf8(a);
      if (action.startsWith(u"char:")) pick(form->characterBox, action.mid(5));
      else if (action.startsWith(u"entry:")) pick(form->actionBox, action.mid(6));
      else if (action.startsWith(u"type:")) dialogs->type(action.mid(5));
      else if (action == u"cancel") dialogs->cancel();
      else if (action == u"add") form->addButton->click();
    }
    EXPECT_EQ(steps(), c.steps);
    QStringList prompts, messages;
    for (const auto& asked : dialogs->asked) {
      if (asked.kind == u"input") prompts << asked.title;
      if (asked.kind == u"message") {
        messages << asked.text;
        EXPECT_EQ(asked.title, QStringLiteral("Zantora"));
        EXPECT_EQ(asked.icon, platform::Icon::None);
      }
    }
    EXPECT_EQ(prompts, c.prompts);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(form->pendingEntry, QString::fromUtf8(c.pending));
    EXPECT_TRUE(dialogs->script.empty());
  }
}

TEST_F(Editor, EachCharacterOffersItsOwnEntries) {
  struct Choice {
    const char* who;
    int count;
    QStringList around;  // entries that must follow one another
  };
  const Choice choices[] = {
      {"Genie", 66, {"Congratulate", "Congratulate_2", "Decline"}},
      {"Merlin", 63, {"Congratulate", "Congratulate_2", "Decline"}},
      {"Peedy", 78, {"LookDownBlink", "LookDownLeft", "LookDownLeftBlink", "LookDownLeftReturn", "LookDownReturn"}},
      {"Director", 1, {"Pause"}},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.who);
    if (QLatin1String(c.who) == u"Director") dialogs->cancel();
    pick(form->characterBox, QString::fromLatin1(c.who));
    QStringList entries;
    for (int i = 0; i < form->actionBox->count(); ++i) entries << form->actionBox->itemText(i);
    EXPECT_EQ(entries.size(), c.count);
    EXPECT_EQ(entries.mid(entries.indexOf(c.around.first()), c.around.size()), c.around);
    EXPECT_EQ(form->actionBox->currentIndex(), 0);
    EXPECT_FALSE(form->characterPicture->pixmap().isNull());
    if (c.count > 1) {
      EXPECT_TRUE(entries.contains(QStringLiteral("SPEAK")));
      EXPECT_TRUE(entries.contains(QStringLiteral("MoveToPoint")));
      EXPECT_EQ(entries.first(), QStringLiteral("Acknowledge"));
      EXPECT_EQ(entries.last(), QStringLiteral("Write"));
    }
  }
}

TEST_F(Editor, RowsFollowAndDelRemovesTheWholeStep) {
  auto fill = [this] {
    form->setScript({});
    for (const auto& s : {std::array<const char*, 3>{"Genie", "Action", "Wave"}, {"", "Speak", "orphan"},
                          {"Merlin", "Action", "Greet"}, {"Peedy", "Speak", "last"}}) {
      form->CharList->addItem(QString::fromUtf8(s[0]));
      form->EventList->addItem(QString::fromUtf8(s[1]));
      form->ActionList->addItem(QString::fromUtf8(s[2]));
    }
  };
  const auto rows = [this] {
    return std::array<int, 3>{form->CharList->currentRow(), form->EventList->currentRow(),
                              form->ActionList->currentRow()};
  };
  fill();
  // A row picked in one list is picked in the other two.
  form->EventList->setCurrentRow(2);
  EXPECT_EQ(rows(), (std::array<int, 3>{2, 2, 2}));
  // A row whose text in the clicked list is empty leaves the others alone.
  form->CharList->setCurrentRow(1);
  EXPECT_EQ(rows(), (std::array<int, 3>{1, 2, 2}));

  struct Del {
    const char* name;
    QListWidget* list;
    int row;  // -1: nothing selected
    QStringList after;
  };
  const QStringList all{"Genie|Action|Wave", "|Speak|orphan", "Merlin|Action|Greet", "Peedy|Speak|last"};
  const Del dels[] = {
      {"no row selected", form->ActionList, -1, all},
      {"a row whose text in that list is empty", form->CharList, 1, all},
      {"the same row from another list", form->EventList, 1,
       {"Genie|Action|Wave", "Merlin|Action|Greet", "Peedy|Speak|last"}},
      {"the last step", form->ActionList, 3, {"Genie|Action|Wave", "|Speak|orphan", "Merlin|Action|Greet"}},
      {"the first step", form->CharList, 0, {"|Speak|orphan", "Merlin|Action|Greet", "Peedy|Speak|last"}},
  };
  for (const Del& d : dels) {
    SCOPED_TRACE(d.name);
    fill();
    for (QListWidget* l : {form->CharList, form->EventList, form->ActionList}) {
      l->setCurrentRow(-1);
      l->clearSelection();
    }
    if (d.row >= 0) d.list->setCurrentRow(d.row);
    QTest::keyClick(d.list, Qt::Key_Delete);
    EXPECT_EQ(steps(), d.after);
    EXPECT_EQ(form->CharList->count(), form->ActionList->count());
    EXPECT_EQ(form->EventList->count(), form->ActionList->count());
    if (d.after != all) {
      EXPECT_EQ(rows(), (std::array<int, 3>{-1, -1, -1}));
      for (QListWidget* l : {form->CharList, form->EventList, form->ActionList})
        EXPECT_TRUE(l->selectedItems().isEmpty());
    }
  }
  // Other keys remove nothing.
  fill();
  form->ActionList->setCurrentRow(0);
  QTest::keyClick(form->ActionList, Qt::Key_Backspace);
  EXPECT_EQ(steps(), all);
}

TEST_F(Editor, ShowFillsThePositionBoxesAndInsertAddsAMove) {
  host.character(QStringLiteral("Character"))->setLeft(1234);
  host.character(QStringLiteral("Character"))->setTop(56);
  host.character(QStringLiteral("Character3"))->setLeft(7);
  host.clearLog();
  form->showPeedyButton->click();  // Show Peedy
  form->showGenieButton->click();   // Show Genie
  EXPECT_EQ(requests(), (QStringList{"Peedy Show", "Genie Show"}));
  EXPECT_EQ(form->positionBoxes[4]->text(), QStringLiteral("1234"));  // a four-digit position stays whole
  EXPECT_EQ(form->positionBoxes[5]->text(), QStringLiteral("56"));
  EXPECT_EQ(form->positionBoxes[0]->text(), QStringLiteral("7"));
  EXPECT_EQ(form->positionBoxes[1]->text(), QStringLiteral("0"));

  // The boxes are named for assistive tools by their character and axis.
  const char* const boxNames[] = {"Genie X", "Genie Y", "Merlin X", "Merlin Y", "Peedy X", "Peedy Y"};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(form->positionBoxes[i]->accessibleName(), QString::fromLatin1(boxNames[i]));

  form->insertPeedyMoveButton->click();  // Insert (Peedy)
  form->insertGenieMoveButton->click();  // Insert (Genie)
  form->insertMerlinMoveButton->click();  // Merlin's boxes are empty: nothing
  form->positionBoxes[2]->setText(QStringLiteral("12"));
  form->insertMerlinMoveButton->click();  // one box still empty: nothing
  QTest::keyClicks(form->positionBoxes[3], QStringLiteral("ab"));
  form->insertMerlinMoveButton->click();  // letters go in as they stand
  EXPECT_EQ(steps(), (QStringList{"Peedy|MoveToPoint|1234, 56", "Genie|MoveToPoint|7, 0", "Merlin|MoveToPoint|12, ab"}));
  EXPECT_TRUE(dialogs->asked.empty());

  // A character that cannot be shown is reported; the editor goes on with
  // its script.
  host.unload(QStringLiteral("Character2"));
  form->showMerlinButton->click();  // Show Merlin
  ASSERT_EQ(dialogs->messages().size(), 1u);
  EXPECT_EQ(dialogs->asked[0].title, QStringLiteral("Zantora"));
  EXPECT_EQ(form->positionBoxes[2]->text(), QStringLiteral("12"));
  EXPECT_EQ(form->stepCount(), 3);
  form->playButton->click();  // a playback whose Merlin step fails is reported too
  EXPECT_EQ(dialogs->messages().size(), 2u);
  EXPECT_EQ(form->stepCount(), 3);
}

TEST_F(Editor, NewAsksFirst) {
  dialogs->type(QStringLiteral("hello"));
  pick(form->characterBox, QStringLiteral("Peedy"));
  pick(form->actionBox, QStringLiteral("SPEAK"));
  form->positionBoxes[4]->setText(QStringLiteral("10"));
  host.clearLog();
  dialogs->asked.clear();

  dialogs->answer(platform::AnswerNo);
  form->newButton->click();
  ASSERT_EQ(dialogs->asked.size(), 1u);
  EXPECT_EQ(dialogs->asked[0].text, QStringLiteral("Start new project?"));
  EXPECT_EQ(dialogs->asked[0].title, QStringLiteral("Zantora"));
  EXPECT_EQ(dialogs->asked[0].buttons, platform::Buttons::YesNo);
  EXPECT_EQ(dialogs->asked[0].icon, platform::Icon::Question);
  EXPECT_EQ(steps(), QStringList{"Peedy|Speak|hello"});
  EXPECT_EQ(form->pendingEntry, QStringLiteral("hello"));
  EXPECT_TRUE(requests().isEmpty());

  // Yes (from the menu as from the button) stops and hides the characters,
  // empty script or not, and clears the pending entry; the choices and the
  // position boxes stay.
  for (int round = 0; round < 2; ++round) {
    host.clearLog();
    dialogs->answer(platform::AnswerYes);
    if (round == 0) form->newButton->click();
    else form->newScriptAction->trigger();
    EXPECT_TRUE(steps().isEmpty());
    EXPECT_TRUE(form->pendingEntry.isEmpty());
    EXPECT_EQ(requests(), (QStringList{"Genie Stop", "Merlin Stop", "Peedy Stop", "Genie Hide", "Merlin Hide",
                                       "Peedy Hide"}));
    EXPECT_EQ(form->characterBox->currentText(), QStringLiteral("Peedy"));
    EXPECT_EQ(form->actionBox->currentText(), QStringLiteral("SPEAK"));
    EXPECT_EQ(form->positionBoxes[4]->text(), QStringLiteral("10"));
  }
  // Add after New: the entry is gone.
  dialogs->asked.clear();
  form->addButton->click();
  EXPECT_EQ(dialogs->messages(), std::vector<QString>{QStringLiteral("Cannot use SPEAK event without an entry.")});
}

TEST_F(Editor, MenusAndTheAboutBox) {
  // The editor opens in the middle of the screen.
  const QPoint middle = form->screen()->availableGeometry().center();
  EXPECT_LE((form->geometry().center() - middle).manhattanLength(), 4);
  QStringList menus;
  for (QAction* a : form->menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{"&File", "&About", "&Tutor"}));
  form->aboutAction->trigger();
  QPointer<cartoon::AboutWindow> box = form->aboutBox();
  ASSERT_FALSE(box.isNull());
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->captionLabel->text(), QStringLiteral("About Zantora"));
  EXPECT_EQ(box->titleLabel->text(), QStringLiteral("Zantora"));
  EXPECT_EQ(box->versionLabel->text(), QStringLiteral("Version 1.4.9"));
  EXPECT_EQ(box->descriptionLabel->text(), cartoon::kZantorDescription);
  // Shown again while open: the same box, its labels as they were.
  box->versionLabel->setText(QStringLiteral("changed"));
  form->aboutAction->trigger();
  EXPECT_EQ(form->aboutBox(), box.data());
  EXPECT_EQ(box->versionLabel->text(), QStringLiteral("changed"));
  // OK unloads it; the next showing loads it afresh.
  emit box->okButton->Click();
  testing_support::pumpUntil([&] { return box.isNull(); }, 5000);
  ASSERT_TRUE(box.isNull());
  form->aboutAction->trigger();
  ASSERT_NE(form->aboutBox(), nullptr);
  EXPECT_EQ(form->aboutBox()->versionLabel->text(), QStringLiteral("Version 1.4.9"));
  form->aboutBox()->close();
}

}  // namespace
