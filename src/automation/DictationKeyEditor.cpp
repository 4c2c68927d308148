// The dictation key add and change windows and their help window.
#include "automation/DictationKeyEditor.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/Explanation.h"
#include "controls/WindowFit.h"
#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/EventGuard.h"
#include "core/FormRegistry.h"
#include "core/Utilities.h"
#include "core/PleaseWaitWindow.h"
#include "panel/MainLink.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"
#include "platform/TaskPane.h"
#include "platform/WindowKeys.h"

namespace automation {

namespace {

// Turns the plain literals of a Design into QString, read as UTF-8.
QString T(const char* text) { return QString::fromUtf8(text); }

// Either character alone counts, because each one would end the single line a phrase or key string
// has in the file.
bool holdsLineBreak(const QString& text) { return text.contains(u'\r') || text.contains(u'\n'); }

}  // namespace

QString dictationLineBreakMessage() {
  return QStringLiteral(
      "A voice phrase or key string cannot hold a line break: each one takes one line of the dictation key file.");
}

QString dictationChangedMeanwhileMessage() {
  return QStringLiteral(
      "This dictation command was changed or deleted in the Control Panel while this window was open, so nothing was "
      "written. Close this window and double-click the command again.");
}

// The range is tested before the row is read, so -1 or a list that has become shorter gives false.
// With three rows left, row 3 is already out of range.
bool dictationRowHolds(const std::vector<commands::DictationKey>& rows, int row, const commands::DictationKey& loaded) {
  return row >= 0 && row < static_cast<int>(rows.size()) && rows[static_cast<size_t>(row)] == loaded;
}

// Builds the controls both windows share; only the texts, object names and task keys come from the
// design. The task pane stays empty here and is filled by buildTaskPane() during load(). The
// design is copied with its bare pointers, so its strings must outlive the window, as the literals
// passed by both subclasses do.
DictationKeyEditor::DictationKeyEditor(const Design& design, QWidget* parent) : QWidget(parent), design_(design) {
  setObjectName(T(design.window));
  setWindowTitle(T(design.caption));
  platform::closeOnEscape(this);
  setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  auto* outer = new QHBoxLayout(this);
  pane_ = new platform::TaskPane(this);
  pane_->setObjectName(T(design.pane));
  pane_->setFixedWidth(210);
  outer->addWidget(pane_);
  auto* right = new QVBoxLayout;
  outer->addLayout(right, 1);
  titleLabel = new QLabel(T(design.title), this);
  titleLabel->setObjectName(QStringLiteral("Label3"));
  QFont big = titleLabel->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.3);
  titleLabel->setFont(big);
  right->addWidget(titleLabel);
  auto* grid = new QGridLayout;
  keysLabel = new QLabel(QStringLiteral("Key Combination To Insert:"), this);
  keysLabel->setObjectName(QStringLiteral("Label2"));
  keysBox = new QLineEdit(this);
  keysBox->setObjectName(QStringLiteral("Text3"));
  keysBox->setAccessibleName(QStringLiteral("Key Combination To Insert:"));
  // The label gets a buddy for keyboard access, while the accessible name is set on the box
  // itself.
  keysLabel->setBuddy(keysBox);
  auto* help = new QPushButton(QStringLiteral("?"), this);
  help->setObjectName(QStringLiteral("Picture1"));
  help->setAccessibleName(QStringLiteral("Help"));
  help->setFixedWidth(28);
  // The change window passes nullptr for the tip, so its help button gets none.
  if (design.helpTip) help->setToolTip(T(design.helpTip));
  helpButton = help;
  phraseLabel = new QLabel(QStringLiteral("Voice Activation Command:"), this);
  phraseLabel->setObjectName(QStringLiteral("Label1"));
  phraseBox = new QLineEdit(this);
  phraseBox->setObjectName(QStringLiteral("Text2"));
  phraseBox->setAccessibleName(QStringLiteral("Voice Activation Command:"));
  phraseLabel->setBuddy(phraseBox);
  grid->addWidget(keysLabel, 0, 0);
  grid->addWidget(helpButton, 0, 1);
  grid->addWidget(keysBox, 1, 0, 1, 2);
  grid->addWidget(phraseLabel, 2, 0, 1, 2);
  grid->addWidget(phraseBox, 3, 0, 1, 2);
  right->addLayout(grid);
  quickReferenceFrame = new QGroupBox(QStringLiteral("Keyboard Quick Reference  - "), this);
  quickReferenceFrame->setObjectName(QStringLiteral("Frame1"));
  auto* inner = new QVBoxLayout(quickReferenceFrame);
  // The palette works on keysBox, so the box has to exist before this line.
  keyPalette = new controls::KeyPalette(keysBox, controls::KeyPalette::Layout::Editor, quickReferenceFrame);
  inner->addWidget(keyPalette);
  right->addWidget(quickReferenceFrame);
  right->addStretch(1);
  // The help button was created between the two boxes and would come between them in the tab
  // order; this puts the phrase directly after the keys.
  setTabOrder(keysBox, phraseBox);
  connect(helpButton, &QAbstractButton::clicked, this,
          core::guardedSlot(T(design.window) + QStringLiteral(".Picture1_Click"), this,
                            &DictationKeyEditor::showHelp));
  // A click can reach the pure virtual apply(), so it must not arrive while this constructor runs.
  // The pane has no items until load(), when the subclass is complete.
  connect(pane_, &platform::TaskPane::itemClick, this, &DictationKeyEditor::taskItemClicked);
}

// Called as the last step of load(), after the boxes have their text, because it ends by fitting
// the window to its contents.
void DictationKeyEditor::buildTaskPane() {
  // Redrawing is off while the bar and its items are added and comes back on below; leaving in
  // between would keep it off.
  pane_->setRedraw(false);
  pane_->setItemImageList(platform::ImageList::appItemIcons());
  pane_->setTitleImageList(platform::ImageList::appTitleIcons());
  const QString group = T(design_.groupKey);
  // The group key names the bar, and both items below are added under the same key, so the bar
  // comes first.
  pane_->addBar(group, QStringLiteral("Dictation SendKeys"), T(design_.groupDescription), 10, true);
  // The item's key is what taskItemClicked() compares, so both places must read it from the same
  // design field.
  pane_->addItem(group, {T(design_.applyKey), T(design_.applyText), 9, {}});
  pane_->addItem(group, {T(design_.closeKey), QStringLiteral("Close This Window"), 20, {}});
  pane_->setRedraw(true);
  // As large as what it holds: the key palette's rows wrap at the width it
  // gets and take the height they need.
  controls::growToHold(this);
}

// Opens the window by its registry name, so provideAutomationForms() must have run before. Errors
// are not handled here; the help button's connection does that through guardedSlot.
void DictationKeyEditor::showHelp() { core::loadForm(QStringLiteral("Form22")); }

// The name given to the error handling is put together from the design, for example
// "Form13.vbalExplorerBarCtl13_ItemClick(itm)". A key that is neither the apply nor the close key
// does nothing.
void DictationKeyEditor::taskItemClicked(const QString& key) {
  core::handled(
      T(design_.window) + u'.' + T(design_.pane) + QStringLiteral("_ItemClick(itm)"), [&] { return core::Args{key}; },
      [&] {
        if (key == T(design_.applyKey)) apply();
        else if (key == T(design_.closeKey)) close();
      });
}

// Emptiness is tested first, so an empty box beside one with a line break gives emptyMessage. Both
// apply() methods must call this before they hand the texts to the Control Panel.
QString DictationKeyEditor::refusal(const QString& emptyMessage) const {
  if (phraseBox->text().isEmpty() || keysBox->text().isEmpty()) return emptyMessage;
  if (holdsLineBreak(phraseBox->text()) || holdsLineBreak(keysBox->text())) return dictationLineBreakMessage();
  return {};
}

// Used for refusals: the window stays open with the user's text, so it can be corrected and
// applied again.
void DictationKeyEditor::warn(const QString& text) const {
  platform::service<platform::Dialogs>().message(text, platform::kAppTitle, platform::Buttons::Ok,
                                                  platform::Icon::Exclamation);
}

// ---------------------------------------------------------------------------

DictationKeyAdder::DictationKeyAdder(QWidget* parent)
    : DictationKeyEditor({"Form13", "Add Dictation Keyboard Script", "Welcome To The Dictation Keyboard  Wizard",
                          "vbalExplorerBarCtl13", "DICKEY", "These tasks apply to Dictation key sending.", "APPLYDK",
                          "Add Dictation Key", "EXIT2MAINDK", "Key Sending Explained Click Here"},
                         parent) {
  // Gives the base class's private pane a public name on this window; both pointers mean the same
  // object.
  taskPane = pane();
}

// Runs after construction, from the form registry's creator for "Form13".
void DictationKeyAdder::load() {
  core::handled(QStringLiteral("Form13.Form_Load"), [&] {
    // A true result ends the load at once: the window is then neither centred nor given its task
    // pane items.
    if (core::Language::Load_from_Lang_File(this)) return;
    core::Utilities::CenterForm(this);
    buildTaskPane();
  });
}

// Nothing reaches the Control Panel until refusal() returns an empty text.
void DictationKeyAdder::apply() {
  if (const QString why = refusal(QStringLiteral("Please fill in all information before clicking apply."));
      !why.isEmpty()) {
    warn(why);
    return;
  }
  panel::ControlPanel& p = panel::panelForm();
  // The command is added to the Control Panel's lists first and the file is written from there, so
  // the save has to follow the append.
  p.appendDictationKey(phraseBox->text(), keysBox->text());
  p.saveDictationKeys();
  close();
}

// ---------------------------------------------------------------------------

DictationKeyChanger::DictationKeyChanger(QWidget* parent)
    : DictationKeyEditor({"Form14", "Change Dictation Key Stroke Command", "Change Dictation Key Combination",
                          "vbalExplorerBarCtl14", "DICKEYC", "These tasks apply to changing Dictation key sending.",
                          "APPLYDKC", "Change Dictation Key", "EXIT2MAINDKC", nullptr},
                         parent) {
  taskPane = pane();
}

// Remembers both the row number and the command found in it. apply() needs the pair to tell
// whether the row still means the same command.
void DictationKeyChanger::load() {
  core::handled(QStringLiteral("Form14.Form_Load"), [&] {
    if (core::Language::Load_from_Lang_File(this)) return;
    core::Utilities::CenterForm(this);
    // The command of the selected row, phrase and key string together.
    panel::ControlPanel& p = panel::panelForm();
    // Phrase and keys are taken from one copy of the rows, so they belong to the same command.
    const std::vector<commands::DictationKey> rows = p.dictationKeys();
    const int row = p.dictationPhrasesList->currentRow();
    // currentRow() is -1 when nothing is current. The boxes then stay empty and row_ stays -1,
    // which makes apply() refuse with the changed-meanwhile message even after the boxes are
    // filled in.
    if (row >= 0 && row < static_cast<int>(rows.size())) {
      row_ = row;
      loaded_ = rows[static_cast<size_t>(row)];
      phraseBox->setText(loaded_.phrase);
      keysBox->setText(loaded_.keys);
    }
    buildTaskPane();
  });
}

// Two tests come before any change: that the boxes can be stored, and that the row is still the
// one loaded.
void DictationKeyChanger::apply() {
  if (const QString why = refusal(QStringLiteral("Please complete all fields before clicking apply")); !why.isEmpty()) {
    warn(why);
    return;
  }
  panel::ControlPanel& p = panel::panelForm();
  // Rows move up when an earlier one is deleted. If row 2 was loaded and row 0 is deleted, the
  // command now sits in row 1; row 2 holds a different command or none, so nothing is overwritten.
  if (!dictationRowHolds(p.dictationKeys(), row_, loaded_)) {
    warn(dictationChangedMeanwhileMessage());
    return;
  }
  // listen(false) follows only when listen(true) returned true; without a character neither is
  // called.
  if (auto c = panel::mainLink().character(); c && c->listen(true)) c->listen(false);
  {
    // The wait object lives until the end of this block, so it is gone before the window closes.
    core::PleaseWait wait;
    // The replacement works on the Control Panel's selected row, and the user may have selected
    // another since, so the loaded row is selected again first.
    p.selectDictationRow(row_);
    p.replaceSelectedDictationKey(phraseBox->text(), keysBox->text());
    p.saveDictationKeys();
  }
  close();
}

// ---------------------------------------------------------------------------

DictationKeyHelpWindow::DictationKeyHelpWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form22"));
  setWindowTitle(QStringLiteral("Key Sending Explained"));
  platform::closeOnEscape(this);
  // A tool window with a title and a close box; no minimise button is asked for, unlike the two
  // editor windows.
  setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  controls::fillWithExplanation(
      this, QStringLiteral("Label1"),
      QStringLiteral(
          "The dictation keyboard wizard allows you to define a custom set of keystrokes while in dictation mode by "
          "saying your voice activation command while dictating into any application. This powerful feature is "
          "useful for entering you signature, quotes, or even controlling an application. Clicking any keys under the "
          "keyboard quick reference will automatically populate the key combination field with the programming term "
          "for that function, any other keyboard key can be entered anywhere in that field by pressing that key. "
          "Advanced: any key under the quick reference can be pressed numerous times by adding a space and a number "
          "before the ending bracket. Example {HOME 5} presses home key 5 times."));
  resize(360, 230);
}

}  // namespace automation
