// Zantor's script editor: choosing a character and an entry, the prompts,
// Add, the step lists kept in step (row selection, DEL), the characters'
// position panels (Show, Insert Move Action) and the About menu.
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include "agent/CharacterArt.h"
#include "agent/CharacterFile.h"
#include "cartoon/ScriptEditorWindow.h"
#include "cartoon/Layout.h"
#include "cartoon/AboutWindow.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"

namespace cartoon {

namespace {

// The entries every character offers, in actionBox's order; "SPEAK" and
// "MoveToPoint" ask for their text, every other entry is an animation.
const char* const kSharedEntries[] = {
    "Acknowledge", "Alert", "Announce", "Blink", "Confused", "Congratulate", "Decline", "DoMagic1", "DoMagic2",
    "DontRecognize", "Explain", "GestureDown", "GestureLeft", "GestureRight", "GestureUp", "GetAttention",
    "GetAttentionContinued", "GetAttentionReturn", "Greet", "Hide", "Idle1_1", "Idle1_2", "Idle1_3", "Idle1_4",
    "Idle2_1", "Idle2_2", "Idle3_1", "Idle3_2", "LookDown", "LookDownBlink", "LookDownReturn", "LookLeft",
    "LookLeftBlink", "LookLeftReturn", "LookRight", "LookRightBlink", "LookRightReturn", "LookUp", "LookUpBlink",
    "LookUpReturn", "MoveDown", "MoveLeft", "MoveRight", "MoveUp", "MoveToPoint", "Pleased", "Process", "Read",
    "ReadReturn", "RestPose", "Sad", "Search", "Show", "SPEAK", "StartListening", "StopListening", "Suggest",
    "Surprised", "Think", "Uncertain", "Wave", "Write"};

// A character's own entries: each group goes in after the entry named.
struct Extra {
  const char* after;
  QStringList entries;
};

// Walks the shared entries in order and puts a group directly behind the entry it names, so
// Genie's "Idle1_5" and "Idle1_6" land between "Idle1_4" and "Idle2_1". The match is exact, case
// included; a group naming an entry that is not shared is silently left out.
QStringList entriesWith(const std::vector<Extra>& extras) {
  QStringList out;
  for (const char* e : kSharedEntries) {
    out << QString::fromLatin1(e);
    for (const Extra& x : extras)
      if (qstrcmp(x.after, e) == 0) out << x.entries;
  }
  return out;
}

// The three entries that ask for their text, and the event of their step.
struct Prompt {
  // Compared exactly with the text in actionBox, so it has to be spelled as in the entry lists
  // ("SPEAK", not "Speak").
  const char* entry;
  const char* text;
  const char* title;
  // Goes into the step's event column and can differ from the entry: "SPEAK" is stored as "Speak".
  const char* event;
};
const Prompt kPrompts[] = {
    {"Pause", "Enter number of seconds to pause.", "DIRECTOR INSERT SECONDS", "Pause"},
    {"MoveToPoint", "Enter points to move to. (Ex.  100, 40)", "INSERT MOVE TO X AND Y AXIS", "MoveToPoint"},
    {"SPEAK", "Enter the text to speak.", "INSERT TEXT TO SPEAK", "Speak"},
};

// Null means the entry asks for nothing, which callers take as a plain animation. Otherwise the
// pointer leads into the static table and stays valid.
const Prompt* promptFor(const QString& entry) {
  for (const Prompt& p : kPrompts)
    if (entry == QLatin1String(p.entry)) return &p;
  return nullptr;
}

// Every shape is a fraction of side, so the picture scales; only the white outline keeps its width
// of 1.5. At side 64 the board starts at (6.4, 22.4) and measures 51.2 by 35.2.
QPixmap directorPicture(int side) {
  // A clapperboard.
  QPixmap p(side, side);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  const QRectF board(side * 0.1, side * 0.35, side * 0.8, side * 0.55);
  g.setBrush(QColor(40, 40, 40));
  g.setPen(QPen(Qt::white, 1.5));
  g.drawRect(board);
  g.save();
  // Moves the origin to the board's top left corner, which becomes the hinge: the negative angle
  // then lifts the right end of the clap. Translating has to come before rotating, or the corner
  // itself would swing away.
  g.translate(board.left(), board.top());
  g.rotate(-15);
  const QRectF clap(0, -side * 0.16, side * 0.8, side * 0.14);
  g.drawRect(clap);
  g.setPen(QPen(Qt::white, side * 0.04));
  // Four stripes at the fifths of the clap's width, each leaning left towards the bottom. At side
  // 64 the first runs from x 10.24 at the top to 7.04 at the bottom.
  for (int k = 1; k < 5; ++k) g.drawLine(QPointF(clap.width() * k / 5, clap.top()), QPointF(clap.width() * k / 5 - side * 0.05, clap.bottom()));
  g.restore();
  return p;
}

}  // namespace

// Fills the entry lists that characterChosen offers, then creates the controls as children of
// client, which owns them. Places are fixed, not managed by a layout.
void ScriptEditorWindow::buildEditor(QWidget* client) {
  genieEntries = entriesWith({{"Congratulate", {QStringLiteral("Congratulate_2")}},
                       {"Idle1_4", {QStringLiteral("Idle1_5"), QStringLiteral("Idle1_6")}},
                       {"Idle2_2", {QStringLiteral("Idle2_3")}}});
  merlinEntries = entriesWith({{"Congratulate", {QStringLiteral("Congratulate_2")}}});
  peedyEntries = entriesWith(
      {{"Idle1_4", {QStringLiteral("Idle1_5")}},
       {"Idle3_2", {QStringLiteral("Idle3_3")}},
       {"LookDownBlink",
        {QStringLiteral("LookDownLeft"), QStringLiteral("LookDownLeftBlink"), QStringLiteral("LookDownLeftReturn")}},
       {"LookDownReturn",
        {QStringLiteral("LookDownRight"), QStringLiteral("LookDownRightBlink"), QStringLiteral("LookDownRightReturn")}},
       {"LookUpBlink", {QStringLiteral("LookUpLeft"), QStringLiteral("LookUpLeftBlink"), QStringLiteral("LookUpLeftReturn")}},
       {"LookUpReturn",
        {QStringLiteral("LookUpRight"), QStringLiteral("LookUpRightBlink"), QStringLiteral("LookUpRightReturn")}},
       {"Read", {QStringLiteral("ReadContinued"), QStringLiteral("Reading")}}});
  // The Director has no character file, so its picture is drawn here; the other three come from
  // paintCharacterPictures.
  DirectorPic = directorPicture(64);

  separator = named(new QFrame(client), "Frame1");
  separator->setFrameShape(QFrame::HLine);
  separator->setGeometry(twips(-600, 0, 7935, 30));
  const QString heading = QStringLiteral("color: white; font-weight: bold; background: transparent;");
  const QString lightBlue = QStringLiteral("background: rgb(192,192,255);");
  characterLabel = named(new QLabel(QStringLiteral("Select &Character"), client), "Label1");
  characterLabel->move(120 / 15, 120 / 15);
  characterLabel->setStyleSheet(heading);
  characterBox = named(new QComboBox(client), "Combo1");
  characterBox->setGeometry(twips(120, 360, 1815, 315));
  characterBox->addItems({QStringLiteral("Genie"), QStringLiteral("Merlin"), QStringLiteral("Peedy"), QStringLiteral("Director")});
  // Adding items to an empty combo box selects the first one; this undoes that, so the editor
  // starts with no character chosen.
  characterBox->setCurrentIndex(-1);
  characterBox->setStyleSheet(lightBlue);
  // The buddy makes the label's mnemonic (Alt+C) move the focus to the box.
  characterLabel->setBuddy(characterBox);
  characterPicture = named(new QLabel(client), "Image1");
  characterPicture->setGeometry(twips(1920, 80, 615, 615));
  characterPicture->setScaledContents(true);
  actionLabel = named(new QLabel(QStringLiteral("Select &Action"), client), "Label2");
  actionLabel->move(2520 / 15, 120 / 15);
  actionLabel->setStyleSheet(heading);
  actionBox = named(new QComboBox(client), "Combo2");
  actionBox->setGeometry(twips(2520, 360, 2175, 315));
  actionBox->setStyleSheet(lightBlue);
  actionBox->setMaxVisibleItems(20);
  actionLabel->setBuddy(actionBox);
  addButton = named(new QPushButton(QStringLiteral("A&dd"), client), "Command1");
  addButton->setGeometry(twips(4920, 360, 2055, 315));
  addButton->setStyleSheet(lightBlue + QStringLiteral(" font-weight: bold;"));
  deleteHint = named(new QLabel(QStringLiteral("Note:  Select a character from the list below and press the DEL key to "
                                           "remove the entire action."),
                            client),
                 "Label6");
  deleteHint->setGeometry(twips(120, 720, 6800, 225));
  deleteHint->setStyleSheet(QStringLiteral("color: rgb(192,192,192); background: transparent;"));
  // Has to follow setGeometry, because the width it fits the text into is the one set there (6800
  // twips, 453 pixels).
  shrinkToFit(deleteHint, deleteHint->text(), deleteHint->width());

  // A pick in a list (the same entry again included) is a choice.
  connect(characterBox, &QComboBox::activated, this, [this](int) { guard("Select Character", [&] { characterChosen(); }); });
  // The activated signal comes from the user's picks only, not from setCurrentIndex, which is why
  // characterChosen calls actionChosen itself.
  connect(actionBox, &QComboBox::activated, this, [this](int) { guard("Select Action", [&] { actionChosen(); }); });
  connect(addButton, &QPushButton::clicked, this, [this] { guard("Add", [&] { addChosenStep(); }); });
}

// Each file is tried on its own, so one that fails leaves its picture as it was and the others are
// still painted.
void ScriptEditorWindow::paintCharacterPictures(const QString& charactersFolder) {
  const std::pair<const char*, QPixmap*> pictures[] = {
      {"genie.acs", &GeniePic}, {"merlin.acs", &MerlinPic}, {"peedy.acs", &PeedyPic}};
  for (const auto& [file, picture] : pictures) {
    try {
      const agent::CharacterDescription d =
          agent::readCharacterFile(findCharacterFile(charactersFolder, QString::fromLatin1(file)));
      QPixmap p(64, 64);
      p.fill(Qt::transparent);
      QPainter g(&p);
      g.setRenderHint(QPainter::Antialiasing);
      agent::paintCharacter(g, QRectF(0, 0, 64, 64), d, agent::Pose{}, 0);
      *picture = p;
    } catch (...) {
      // No picture for a character whose file cannot be read; loading it
      // reports that.
    }
  }
}

// Row n of the three lists together is one step, so a step has to be added to all three at once.
// It goes to the end, whatever row is selected.
void ScriptEditorWindow::appendStep(const QString& character, const QString& event, const QString& action) {
  CharList->addItem(character);
  EventList->addItem(event);
  ActionList->addItem(action);
}

// Shows the chosen character's picture and refills actionBox with its entries, then treats the
// first entry as picked.
void ScriptEditorWindow::characterChosen() {
  const QString who = characterBox->currentText();
  const std::pair<const char*, std::pair<const QPixmap*, const QStringList*>> choices[] = {
      {"Genie", {&GeniePic, &genieEntries}}, {"Merlin", {&MerlinPic, &merlinEntries}}, {"Peedy", {&PeedyPic, &peedyEntries}}};
  const QStringList pause{QStringLiteral("Pause")};
  const QPixmap* picture = &DirectorPic;
  // Stays null when the name is none of the three characters: then it is either the Director, who
  // offers only "Pause", or no known choice, which leaves picture and entries untouched.
  const QStringList* entries = nullptr;
  for (const auto& [name, what] : choices)
    if (who == QLatin1String(name)) std::tie(picture, entries) = what;
  if (!entries) {
    if (who != u"Director") return;
    entries = &pause;
  }
  characterPicture->setPixmap(*picture);
  actionBox->clear();
  actionBox->addItems(*entries);
  // Selecting the first entry is a choice too: the Director's pause prompt
  // opens at once, a character's "Acknowledge" asks nothing.
  actionBox->setCurrentIndex(0);
  actionChosen();
}

// An entry with a prompt becomes a step as soon as its text is given, without Add: Genie, "SPEAK"
// and the answer "Hello" append the row Genie, Speak, Hello. Other entries wait for Add.
void ScriptEditorWindow::actionChosen() {
  const Prompt* p = promptFor(actionBox->currentText());
  if (!p) return;
  const std::optional<QString> answer = platform::service<platform::Dialogs>().input(
      QString::fromLatin1(p->text), QString::fromLatin1(p->title), QString());
  // Cancelling and confirming an empty text count the same. The earlier text is dropped, so Add
  // refuses the entry instead of reusing an old answer.
  if (!answer || answer->isEmpty()) {
    pendingEntry.clear();
    return;
  }
  // Kept so that Add can append the same step again without asking.
  pendingEntry = *answer;
  appendStep(characterBox->currentText(), QString::fromLatin1(p->event), *answer);
}

// A plain animation is stored under the event "Action" with its entry as the action, for example
// Merlin, Action, Wave. An entry with a prompt uses the text that actionChosen kept and never asks
// for it here.
void ScriptEditorWindow::addChosenStep() {
  const QString entry = actionBox->currentText();
  const Prompt* p = promptFor(entry);
  if (!p) {
    appendStep(characterBox->currentText(), QStringLiteral("Action"), entry);
    return;
  }
  if (pendingEntry.isEmpty()) {
    platform::service<platform::Dialogs>().message(
        QStringLiteral("Cannot use %1 event without an entry.").arg(entry), kZantorTitle, platform::Buttons::Ok,
        platform::Icon::None);
    return;
  }
  appendStep(characterBox->currentText(), QString::fromLatin1(p->event), pendingEntry);
}

// Carries the row picked in one list over to the other two, so the whole step is shown as
// selected. A row with empty text is ignored.
void ScriptEditorWindow::stepListClicked(QListWidget* list) {
  if (syncingRows_ || !list || list->count() == 0) return;
  const int row = list->currentRow();
  if (row < 0 || list->item(row)->text().isEmpty()) return;
  // Setting rows in the other lists can lead back into this method; while the flag is up, such
  // calls return at once.
  syncingRows_ = true;
  for (QListWidget* other : {CharList, EventList, ActionList})
    if (other != list && row < other->count()) other->setCurrentRow(row);
  syncingRows_ = false;
}

// Removes the whole step, not just the entry in the list that has the focus. The row has to be
// selected as well as current, since a list can have a current row that is not highlighted.
void ScriptEditorWindow::stepListKeyPressed(QListWidget* list, int keyCode) {
  if (keyCode != Qt::Key_Delete || !list || list->count() == 0) return;
  const int row = list->currentRow();
  if (row < 0 || !list->item(row)->isSelected() || list->item(row)->text().isEmpty()) return;
  // Removing items moves the current row, so the flag stays up until all three lists are settled;
  // otherwise half-removed steps would be synchronised.
  syncingRows_ = true;
  // takeItem hands the item over to the caller, hence the delete. The row number was read
  // beforehand and is the same for all three lists.
  for (QListWidget* l : {CharList, EventList, ActionList})
    if (row < l->count()) delete l->takeItem(row);
  // Leaves no row current, so pressing DEL again removes nothing until another row is picked.
  for (QListWidget* l : {CharList, EventList, ActionList}) {
    l->setCurrentRow(-1);
    l->clearSelection();
  }
  syncingRows_ = false;
}

// Takes DEL from the three step lists and consumes it even when no step was removed; every other
// event goes on to the base class.
bool ScriptEditorWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* list = qobject_cast<QListWidget*>(watched);
    // The cast is valid only because the event type was checked above.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (list && (list == CharList || list == EventList || list == ActionList) && key == Qt::Key_Delete) {
      guard("DEL", [&] { stepListKeyPressed(list, key); });
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// Panels are numbered 0 Genie, 1 Merlin, 2 Peedy, the order the name tables and positionBoxes use
// too. A character that is not loaded throws, so callers get a usable pointer or none; the show
// handlers run inside guard, which displays the message.
agent::CharacterPtr ScriptEditorWindow::panelCharacter(int panel) const {
  const agent::CharacterPtr c = panel == 0 ? GenieChar : panel == 1 ? MerlinChar : PeedyChar;
  if (!c) {
    static const char* const names[] = {"Genie", "Merlin", "Peedy"};
    throw std::runtime_error(std::string(names[panel]) + " is not loaded.");
  }
  return c;
}

// Boxes come in pairs per panel, left then top: panel 1 (Merlin) fills boxes 2 and 3. If the
// character is not loaded, the exception leaves the boxes unchanged.
void ScriptEditorWindow::showCharacter(int panel) {
  const agent::CharacterPtr c = panelCharacter(panel);
  c->show();
  positionBoxes[size_t(panel * 2)]->setText(QString::number(c->left()));
  positionBoxes[size_t(panel * 2 + 1)]->setText(QString::number(c->top()));
}

// Works from the text in the boxes alone, so the character need not be loaded. "100" and "40"
// become the action "100, 40", the form the MoveToPoint prompt asks for. The text is not checked
// for being numeric; an empty box means no step is added.
void ScriptEditorWindow::insertMoveAction(int panel) {
  static const char* const names[] = {"Genie", "Merlin", "Peedy"};
  const QString x = positionBoxes[size_t(panel * 2)]->text();
  const QString y = positionBoxes[size_t(panel * 2 + 1)]->text();
  if (x.isEmpty() || y.isEmpty()) return;
  appendStep(QString::fromLatin1(names[panel]), QStringLiteral("MoveToPoint"), x + QStringLiteral(", ") + y);
}

// These six handlers only bind a panel number and a title; guard keeps exceptions such as the one
// from panelCharacter from leaving them.
void ScriptEditorWindow::showGenie() { guard("Show", [&] { showCharacter(0); }); }
void ScriptEditorWindow::showMerlin() { guard("Show", [&] { showCharacter(1); }); }
void ScriptEditorWindow::showPeedy() { guard("Show", [&] { showCharacter(2); }); }
void ScriptEditorWindow::insertGenieMove() { guard("Insert Move Action", [&] { insertMoveAction(0); }); }
void ScriptEditorWindow::insertMerlinMove() { guard("Insert Move Action", [&] { insertMoveAction(1); }); }
void ScriptEditorWindow::insertPeedyMove() { guard("Insert Move Action", [&] { insertMoveAction(2); }); }

// Does not create the box; showAbout does that on demand.
AboutWindow* ScriptEditorWindow::aboutBox() const { return aboutBox_.data(); }

void ScriptEditorWindow::showAbout() {
  guard("About", [&] {
    // A second showing brings the same box forward.
    if (!aboutBox_) aboutBox_ = new AboutWindow;
    aboutBox_->show();
    // show alone does nothing for a box that is already open, so raising and activating are what
    // bring it out from behind other windows.
    aboutBox_->raise();
    aboutBox_->activateWindow();
  });
}

}  // namespace cartoon
