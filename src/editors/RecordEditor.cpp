// The record editor window shared by every kind of stored command, and the
// delete procedure that the editors and registration's duplicate repair run.
#include "editors/RecordEditor.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "commands/RegistrationPlan.h"
#include "commands/VoicePhraseText.h"
#include "core/AppState.h"
#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "core/PleaseWaitWindow.h"
#include "editors/RecordDelete.h"
#include "panel/MainLink.h"
#include "panel/PanelSettings.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"
#include "platform/TaskPane.h"
#include "platform/WindowKeys.h"

namespace editors {

namespace {

using commands::Section;

// Runs a store operation; its refusals become the program's errors.
template <class Fn>
auto storeCall(Fn&& fn) {
  // A StoreError keeps its own error number, while an IniError always becomes error 75. Other
  // exceptions pass through untouched. The return type follows fn, so calls with and without a
  // result both work.
  try {
    return fn();
  } catch (const commands::StoreError& e) {
    core::raise(e.errorNumber(), QString::fromUtf8(e.what()));
  } catch (const platform::IniError& e) {
    core::raise(75, QStringLiteral("Path/File access error: %1").arg(QString::fromUtf8(e.what())));
  }
}

void warn(const QString& text, platform::Icon icon = platform::Icon::Exclamation) {
  platform::service<platform::Dialogs>().message(text, platform::kAppTitle, platform::Buttons::Ok, icon);
}

void say(const QString& text) {
  // Without a character the text is dropped silently.
  if (auto c = panel::mainLink().character()) c->speak(text);
}

// Every voice command registered again: the character's commands removed,
// then the main window's AddCommands.
void registerAgain() {
  // Only the removal depends on a character; AddCommands is called either way.
  if (auto c = panel::mainLink().character()) c->commands().removeAll();
  panel::mainLink().AddCommands();
}

// The list the kind's editor is opened from, refilled.
void refreshOpeningList(const EditorKind& kind) {
  if (kind.refreshList) kind.refreshList();
  else panel::panelForm().addthelist();
}

int fieldIndex(Section section, const QString& field) {
  // The position in the section's layout is also the index of the field's value in loaded_.
  // indexOf gives -1 for a field the layout does not have, so callers that may meet one must
  // check.
  return static_cast<int>(commands::layout(section).fields.indexOf(field));
}

}  // namespace

QString noRecordMessage() {
  return QStringLiteral(
      "This window shows no stored command. Close it and double-click a command in the Control Panel's list.");
}
QString changedMeanwhileMessage() {
  return QStringLiteral(
      "This command was changed or deleted while this window was open, so nothing was written. Close this window and "
      "open the command again from the list.");
}
QString nameTakenMessage(const QString& name) { return commands::nameTakenMessage(name); }
QString noScriptFileMessage() {
  return QStringLiteral(
      "The script location must name a cartoon script file. Choose one with the \"...\" button.");
}

// Creates the boxes but fills nothing: the pane's items, the record number and the values come
// with load(). Because buildControls runs here, a derived constructor can already find its boxes
// by name and add side buttons.
RecordEditor::RecordEditor(const EditorKind& kind, QWidget* parent) : QWidget(parent), kind_(kind) {
  setObjectName(kind.window);
  setWindowTitle(kind.caption);
  platform::closeOnEscape(this);
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint);
  buildControls();
}

RecordEditor::~RecordEditor() = default;

// The task pane stands on the left and the boxes in a grid on the right, one row for each field:
// label in column 0, an optional side button in column 1, the box in column 2.
void RecordEditor::buildControls() {
  auto* outer = new QHBoxLayout(this);
  pane_ = new platform::TaskPane(this);
  pane_->setObjectName(kind_.pane);
  pane_->setFixedWidth(210);
  outer->addWidget(pane_);
  auto* right = new QVBoxLayout;
  right_ = right;
  outer->addLayout(right, 1);
  grid_ = new QGridLayout;
  right->addLayout(grid_);
  int row = 0;
  for (const FieldSpec& f : kind_.fields) {
    QWidget* w = nullptr;
    switch (f.kind) {
      case FieldSpec::Box::Line: {
        auto* e = new QLineEdit(this);
        // textChanged also fires when code sets the text, which is why load() clears the change
        // flag after filling the boxes.
        connect(e, &QLineEdit::textChanged, this, [this] { markChanged(); });
        w = e;
        break;
      }
      case FieldSpec::Box::Lines: {
        auto* e = new QPlainTextEdit(this);
        e->setFixedHeight(70);
        e->setTabChangesFocus(true);  // Tab moves on, as in every other box
        connect(e, &QPlainTextEdit::textChanged, this, [this] { markChanged(); });
        w = e;
        break;
      }
      case FieldSpec::Box::Option: {
        // A lone option button: a click selects it and nothing clears it.
        auto* o = new QRadioButton(f.label, this);
        // clicked does not fire on setChecked, so code can set the option from the record without
        // marking a change.
        connect(o, &QRadioButton::clicked, this, [this] { markChanged(); });
        w = o;
        break;
      }
    }
    // box(), boxText() and setBoxText() find the control by this name, so it must be unique within
    // the window.
    w->setObjectName(f.box);
    w->setAccessibleName(f.kind == FieldSpec::Box::Option ? f.label : f.label.trimmed());
    // An option button carries its own text and gets no separate label.
    if (f.kind != FieldSpec::Box::Option) {
      auto* label = new QLabel(f.label, this);
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      label->setBuddy(w);
      QFont bold = label->font();
      bold.setBold(true);
      label->setFont(bold);
      grid_->addWidget(label, row, 0);
    }
    grid_->addWidget(w, row, 2);
    ++row;
  }
  grid_->setColumnStretch(2, 1);
  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setStyleSheet(QStringLiteral("color: #c0c0c0"));
  right->addWidget(rule);
  note_ = new QLabel(kind_.note, this);
  note_->setWordWrap(true);
  QFont bold = note_->font();
  bold.setBold(true);
  note_->setFont(bold);
  right->addWidget(note_);
  right->addStretch(1);
  // The starting height grows by 34 for each row: four fields give 60 + 136 = 196. load() can
  // enlarge it to fit the pane.
  resize(560, 60 + 34 * row);
  connect(pane_, &platform::TaskPane::itemClick, this, &RecordEditor::taskItemClicked);
}

void RecordEditor::buildTaskPane() {
  // Redrawing is held back until the bar and its items are in. The bar comes first because each
  // item is added under its group key.
  pane_->setRedraw(false);
  pane_->setItemImageList(platform::ImageList::appItemIcons());
  pane_->setTitleImageList(platform::ImageList::appTitleIcons());
  pane_->addBar(kind_.groupKey, kind_.groupTitle, kind_.groupDescription, 10, true);
  for (const TaskItemSpec& i : kind_.items) pane_->addItem(kind_.groupKey, {i.key, i.text, i.icon});
  pane_->setRedraw(true);
}

// Looks up the grid row of the named box and puts the button in column 1 of that row. The result
// is null when there is no such box, so a caller that connects the button relies on the box being
// in the kind's table.
QAbstractButton* RecordEditor::addSideButton(const QString& name, const QString& forBox, const QString& text,
                                             const QString& accessibleName) {
  QWidget* target = box(forBox);
  if (!target) return nullptr;
  int row = 0, col = 0, rs = 0, cs = 0;
  grid_->getItemPosition(grid_->indexOf(target), &row, &col, &rs, &cs);
  auto* b = new QPushButton(text, this);
  b->setObjectName(name);
  b->setAccessibleName(accessibleName);
  b->setFixedWidth(28);
  grid_->addWidget(b, row, 1, Qt::AlignTop);
  return b;
}

void RecordEditor::addBelowBoxes(QWidget* widget) {
  // Index 0 of the column is the grid, so index 1 places the widget directly under the boxes and
  // above the line and the note. The window then grows by the widget's preferred height.
  right_->insertWidget(1, widget);
  resize(width(), height() + widget->sizeHint().height());
}

QWidget* RecordEditor::addBrowseButton(const QString& name, const QString& forBox) {
  return addSideButton(name, forBox, QStringLiteral("..."), QStringLiteral("Browse"));
}

QAbstractButton* RecordEditor::addHelpButton(const QString& name, const QString& forBox, const QString& tooltip) {
  QAbstractButton* b = addSideButton(name, forBox, QStringLiteral("?"), QStringLiteral("Help"));
  if (b) b->setToolTip(tooltip);
  return b;
}

void RecordEditor::browseScript(const QString& forBox, const QString& pattern, const QString& filter) {
  // Set before the dialog opens, so after a cancel Apply no longer stops at its change test and
  // goes on to check and save.
  markChanged();
  panel::CommonDialog& dialog = panel::panelForm().fileDialog;
  dialog.InitDir = platform::programFolder() + QStringLiteral("/scripts");
  dialog.FileName = pattern;
  const QString chosen = platform::service<platform::Dialogs>().openFile(QStringLiteral("Open"), dialog.InitDir, filter);
  // A result equal to the pattern, such as "*.mrf", names no file and counts as a cancel.
  if (chosen.isEmpty() || chosen == pattern) return;  // cancelled: the location stays
  dialog.FileName = chosen;
  setBoxText(forBox, chosen);
  update();
}

QWidget* RecordEditor::box(const QString& name) const { return findChild<QWidget*>(name); }

// Options read as "True" or "False", the form in which they are stored. An unknown name gives an
// empty string, which looks the same as an empty box.
QString RecordEditor::boxText(const QString& name) const {
  QWidget* w = box(name);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText();
  if (auto* o = qobject_cast<QRadioButton*>(w)) return o->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
  return {};
}

// Equal text is not written again, so textChanged stays quiet and the cursor keeps its place.
// Option buttons are passed over; a derived class has to set them itself.
void RecordEditor::setBoxText(const QString& name, const QString& text) {
  QWidget* w = box(name);
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    if (e->text() != text) e->setText(text);
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
    if (e->toPlainText() != text) e->setPlainText(text);
  }
}

void RecordEditor::load() {
  core::handled(kind_.window + QStringLiteral(".Form_Load"), [&] {
    // A true result ends the load before the pane's items, the record number and the boxes are
    // set.
    if (core::Language::Load_from_Lang_File(this)) return;
    buildTaskPane();
    // As large as what it holds: the pane's items and the boxes, never cut
    // behind a scroll bar (the macro editor's four items).
    const QMargins margins = layout()->contentsMargins();
    resize(size().expandedTo(sizeHint()).expandedTo(
        QSize(0, pane_->neededHeight() + margins.top() + margins.bottom())));
    core::Utilities::CenterForm(this);
    // List rows count from 0 and records from 1, so row 2 opens record 3. An openingRow of -1, no
    // selection, gives 0, which refusal() and deleteRecord() treat as no record; a kind with
    // neither source gets 0 as well.
    record_ = kind_.openingRow ? kind_.openingRow() + 1
              : kind_.list     ? (panel::panelForm().*(kind_.list))->ListIndex() + 1
                               : 0;
    // This is the snapshot recordStillShown() compares with the store, so it must keep the values
    // as read and not follow the boxes.
    loaded_ = commands::CommandStore(panel::settingsPath()).readRecord(kind_.section, record_);
    for (const FieldSpec& f : kind_.fields) {
      if (f.kind == FieldSpec::Box::Option) continue;
      const int i = fieldIndex(kind_.section, f.field);
      // A field the layout does not have shows the NotFound marker.
      setBoxText(f.box, i >= 0 ? loaded_.value(i) : platform::IniFile::NotFound);
    }
    // Filling the boxes has set the flag through textChanged. It is cleared before afterLoad, so
    // any box text changed there would count as an edit.
    changed_ = false;
    afterLoad();
  });
}

void RecordEditor::taskItemClicked(const QString& key) {
  core::handled(
      kind_.window + u'.' + kind_.pane + QStringLiteral("_ItemClick(itm)"), [&] { return core::Args{key}; }, [&] {
    for (const TaskItemSpec& i : kind_.items) {
      // A key that matches no item is ignored.
      if (i.key != key) continue;
      switch (i.role) {
        case TaskItemSpec::Role::Apply: apply(); break;
        case TaskItemSpec::Role::Delete: deleteRecord(); break;
        case TaskItemSpec::Role::Design: design(); break;
        case TaskItemSpec::Role::Test: testRun(); break;
        case TaskItemSpec::Role::Close: close(); break;
      }
      // The first match ends the search. An action can close the window, so the loop must not go
      // on reading kind_ afterwards.
      return;
    }
  });
}

void RecordEditor::listenReset() {
  // Listening is switched off again only if switching it on succeeded; without a character nothing
  // happens.
  if (auto c = panel::mainLink().character(); c && c->listen(true)) c->listen(false);
}

// Records are known by number only, and a deletion moves later ones down. If record 3 is shown and
// record 1 is deleted elsewhere, number 3 now holds the former record 4 and the comparison with
// loaded_ fails.
bool RecordEditor::recordStillShown() const {
  commands::CommandStore store(panel::settingsPath());
  const qint16 count = storeCall([&] { return store.count(kind_.section); });
  // The range is tested first, so the record is read only when its number exists.
  return record_ >= 1 && record_ <= count && store.readRecord(kind_.section, record_) == loaded_;
}

// Returns the first reason not to write, or an empty string when Apply may go on. The checks on
// the boxes come before those that read the store, and nothing is changed on the way, so a refused
// Apply leaves the boxes as typed.
QString RecordEditor::refusal() {
  if (record_ < 1) return noRecordMessage();
  for (const FieldSpec& f : kind_.fields)
    if (f.required && boxText(f.box).isEmpty()) return kind_.requiredMessage;
  for (const FieldSpec& f : kind_.fields) {
    if (f.form != FieldSpec::Form::ScriptFile) continue;
    const QString path = boxText(f.box);
    // A folder is refused as well as a missing file, because isFile() must hold.
    if (path.isEmpty() || !QFileInfo(platform::localPath(path)).isFile())
      return kind_.scriptFileMessage.isEmpty() ? noScriptFileMessage() : kind_.scriptFileMessage;
  }
  if (!recordStillShown()) return changedMeanwhileMessage();
  // A new name must be no other command's: registration would otherwise
  // delete one of the two.
  const QString nameField = commands::layout(kind_.section).nameField;
  for (const FieldSpec& f : kind_.fields) {
    if (f.field != nameField) continue;
    const QString name = boxText(f.box);
    // An unchanged name needs no lookup. The comparison is exact, so a change of case alone still
    // goes to the check.
    if (name == loaded_.value(fieldIndex(kind_.section, nameField))) break;
    commands::CommandStore store(panel::settingsPath());
    if (storeCall([&] { return commands::commandNameTaken(store, kind_.section, record_, name); }))
      return nameTakenMessage(name);
  }
  return {};
}

// Puts the stored form back into the boxes, where apply() then reads it. Line breaks are replaced
// first, so the phrase and path rules work on text that is already a single line.
void RecordEditor::normaliseBoxes() {
  for (const FieldSpec& f : kind_.fields) {
    if (f.kind == FieldSpec::Box::Lines) setBoxText(f.box, panel::lineBreaksToBlanks(boxText(f.box)));
    if (f.form == FieldSpec::Form::VoicePhrase) setBoxText(f.box, commands::normaliseVoicePhrase(boxText(f.box)));
    if (f.form == FieldSpec::Form::ProgramPath) setBoxText(f.box, panel::quotedProgramPath(boxText(f.box)));
  }
}

void RecordEditor::apply() {
  // Without an edit, Apply gives no message, saves nothing and leaves the window open.
  if (!changed_) return;
  if (const QString why = refusal(); !why.isEmpty()) {
    warn(why);
    return;
  }
  listenReset();
  // Registration may close this window (a duplicate repair in its own
  // section): nothing of the window is touched after it.
  const EditorKind& kind = kind_;
  // The pointer becomes null if the window is destroyed during registration; it is tested before
  // close().
  QPointer<RecordEditor> self(this);
  {
    // The wait window lasts for this block only and is gone before the editor closes.
    core::PleaseWait wait;
    normaliseBoxes();
    std::vector<commands::CommandStore::FieldValue> values;
    // All fields of the kind are passed on, edited or not, after normalisation.
    for (const FieldSpec& f : kind.fields) values.push_back({f.field, boxText(f.box)});
    commands::CommandStore store(panel::settingsPath());
    // A refusal by the store is raised here, so the refresh, the registration and the spoken
    // confirmation are skipped, and the editor stays open with its change flag still set.
    storeCall([&] { store.change(kind.section, record_, values); });
    if (kind.refreshesList) refreshOpeningList(kind);
    if (kind.speakBeforeRegistering) {
      say(kChangesSaved);
      registerAgain();
    } else {
      registerAgain();
      say(kChangesSaved);
    }
  }
  if (self) self->close();
}

// The change flag plays no part here: unsaved edits are simply lost with the record. Since
// deleteProcedure goes by number alone, the check that the number still means the record shown has
// to come first.
void RecordEditor::deleteRecord() {
  listenReset();
  if (record_ < 1) {
    warn(noRecordMessage());
    return;
  }
  if (!recordStillShown()) {
    warn(changedMeanwhileMessage());
    return;
  }
  deleteProcedure(kind_, record_, true);
}

// Shared by the editor's Delete item and the duplicate repair. It works from the kind and the
// number and needs no open editor; whether the number still fits is for the caller to check.
void deleteProcedure(const EditorKind& kind, int record, bool byUser) {
  try {
    DeleteOutcome outcome;
    {
      // The block ends the wait window before the editor is closed and the macro message appears.
      core::PleaseWait wait;
      commands::CommandStore store(panel::settingsPath());
      outcome = storeCall([&] { return deleteRecordKeepingMacros(store, kind.section, record); });
      // The section was empty and nothing was written, so lists, voice commands and windows stay
      // as they are.
      if (!outcome.deleted) return;
      refreshOpeningList(kind);
      // The repair passes false and is itself run by registration, so no second registration
      // starts from here.
      if (byUser) registerAgain();
    }
    // An open editor of the kind is closed after a repair too, whichever record it shows, because
    // its number may now belong to another one.
    if (QWidget* w = core::loadedForm(kind.window)) w->close();
    if (const QString text = macroChangeMessage(outcome.macros); !text.isEmpty())
      warn(text, platform::Icon::Information);
  } catch (...) {
    // The exception is passed on under the name of the kind's delete procedure, with both
    // arguments.
    core::passOn(kind.window + u'.' + kind.deleteProcedure, {record, byUser});
  }
}

void deleteForRepair(const QString& editorWindow, const QString& procedure) {
  // The destructor clears the pending request on every way out, errors included, so a failed
  // repair cannot leave it standing for a later call.
  struct ClearPending {
    ~ClearPending() { core::appState().AutoDeletePending = QString(); }
  } clear;
  const EditorKind* kind = editorKindOfWindow(editorWindow);
  if (!kind) core::raise(5, QStringLiteral("No editor window named %1 (%2)").arg(editorWindow, procedure));
  // With no request pending the index is not even read.
  if (!core::autoDeletePending()) return;
  bool ok = false;
  const int record = core::appState().AutoDeleteIndex.toInt(&ok);
  if (!ok) core::raise(13, QStringLiteral("Type mismatch"));
  // Cleared before the deletion as well, so code reached from the list refresh or the closing
  // window finds no request pending.
  core::appState().AutoDeletePending = QString();
  deleteProcedure(*kind, record, false);
}

}  // namespace editors
