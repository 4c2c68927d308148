// The macro designer.
#include "automation/MacroDesigner.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "agent/Animation.h"
#include "automation/MacroListWindow.h"
#include "automation/StoreLists.h"
#include "character/MainWindow.h"
#include "commands/MacroScript.h"
#include "commands/RegistrationPlan.h"
#include "commands/VoicePhraseText.h"
#include "core/ErrorReport.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "panel/MainLink.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"
#include "platform/WindowKeys.h"

namespace automation {

namespace {

using commands::Section;

QString T(const char* text) { return QString::fromUtf8(text); }

// The buddy is optional. Where there is one, it takes the heading as its accessible name, trimmed
// because some titles end in a blank.
QLabel* heading(const QString& text, QWidget* parent, QWidget* buddy = nullptr) {
  auto* l = new QLabel(text, parent);
  QFont bold = l->font();
  bold.setBold(true);
  l->setFont(bold);
  if (buddy) {
    l->setBuddy(buddy);
    buddy->setAccessibleName(text.trimmed());
  }
  return l;
}

void warn(const QString& text) {
  platform::service<platform::Dialogs>().message(text, platform::kAppTitle, platform::Buttons::Ok,
                                                  platform::Icon::Exclamation);
}

}  // namespace

// Builds and connects the controls but reads no data; the four lists and the animation names stay
// empty until fillLists() is called. Every step button and list adds text to scriptBox, which is
// the only place the macro is kept until saveMacro() stores it.
MacroDesigner::MacroDesigner(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form18"));
  setWindowTitle(QStringLiteral("Kelmora - Advanced Macro Designer"));
  platform::closeOnEscape(this);
  setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  auto* page = new QVBoxLayout(this);

  // The four source lists side by side.
  auto* sources = new QGridLayout;
  // Holds the address of the member pointer, so the loop below can create each list and store it
  // in its field.
  struct Source {
    ClickList** list;
    const char* name;
    const char* title;
    const char* tip;
  };
  const Source lists[] = {
      {&programList, "List1", "Programs / Files / Shoutcuts", "Click on the program to add"},
      {&webSiteList, "List2", "Webpages / Internet ", "Click the webpage to add"},
      {&keystrokeList, "List3", "Keyboard Commands", "Click the keystroke to add"},
      {&mouseScriptList, "List4", "Mouse Scripts", "Click the mouse script to add"},
  };
  int col = 0;
  for (const Source& s : lists) {
    *s.list = new ClickList(T(s.name), this);
    (*s.list)->setToolTip(T(s.tip));
    // The heading takes the list as its buddy, so the list has to be created first.
    sources->addWidget(heading(T(s.title), this, *s.list), 0, col);
    sources->addWidget(*s.list, 1, col);
    ++col;
  }
  page->addLayout(sources, 1);

  auto* names = new QGridLayout;
  macroNameBox = new QLineEdit(this);
  macroNameBox->setObjectName(QStringLiteral("Text1"));
  macroNameBox->setToolTip(QStringLiteral("Name this macro here"));
  voicePhraseBox = new QLineEdit(this);
  voicePhraseBox->setObjectName(QStringLiteral("Text2"));
  voicePhraseBox->setToolTip(QStringLiteral("Type in what you want to say to launch this macro"));
  names->addWidget(heading(QStringLiteral("Pick a unique name for this advanced macro"), this, macroNameBox), 0, 0);
  names->addWidget(macroNameBox, 1, 0);
  names->addWidget(heading(QStringLiteral("Enter Voice Activation Command"), this, voicePhraseBox), 0, 1);
  names->addWidget(voicePhraseBox, 1, 1);
  page->addLayout(names);

  auto* results = new QHBoxLayout;
  scriptBox = new QLineEdit(this);
  scriptBox->setObjectName(QStringLiteral("Text3"));
  scriptBox->setToolTip(QStringLiteral("Be Carefull if you edit this line!"));
  results->addWidget(heading(QStringLiteral("Scripting Results: "), this, scriptBox));
  helpButton = button(QStringLiteral("XpBs9"), QStringLiteral("?"));
  // These settings replace what button() has just set: the face, the accessible name "?" and the
  // usual minimum size.
  helpButton->setButtonStyle(controls::XpButton::Borderless);
  helpButton->setToolTip(QStringLiteral("Click here for help"));
  helpButton->setAccessibleName(QStringLiteral("Help"));
  helpButton->setFixedSize(24, 24);
  results->addWidget(helpButton);
  results->addStretch(1);
  page->addLayout(results);
  page->addWidget(scriptBox);

  // The fixed steps.
  auto* steps = new QGridLayout;
  holdButton = button(QStringLiteral("XpBs1"), QStringLiteral("Hold"));
  holdSecondsBox = new QLineEdit(QStringLiteral("25"), this);
  holdSecondsBox->setObjectName(QStringLiteral("Text4"));
  holdSecondsBox->setAlignment(Qt::AlignCenter);
  // Four characters allow at most 9999 here. A longer hold, up to kMaxHoldSeconds, can still be
  // typed into the script line itself. The box takes any text, and saveMacro() is where the number
  // is checked.
  holdSecondsBox->setMaxLength(4);
  holdSecondsBox->setAccessibleName(QStringLiteral("Hold for seconds"));
  holdSecondsBox->setFixedWidth(60);
  auto* hold = new QHBoxLayout;
  hold->addWidget(holdButton);
  hold->addWidget(new QLabel(QStringLiteral("for"), this));
  hold->addWidget(holdSecondsBox);
  hold->addWidget(new QLabel(QStringLiteral("seconds"), this));
  hold->addStretch(1);
  steps->addLayout(hold, 0, 0);
  speakButton = button(QStringLiteral("XpBs3"), QStringLiteral("Speak"));
  speechBox = new QLineEdit(this);
  speechBox->setObjectName(QStringLiteral("Text5"));
  speechBox->setToolTip(QStringLiteral("Insert what you want the character to say"));
  speechBox->setAccessibleName(QStringLiteral("What to say"));
  auto* speak = new QHBoxLayout;
  speak->addWidget(speakButton);
  speak->addWidget(speechBox, 1);
  steps->addLayout(speak, 0, 1);
  actionButton = button(QStringLiteral("XpBs2"), QStringLiteral("Action"));
  animationBox = new QComboBox(this);
  animationBox->setObjectName(QStringLiteral("ActAgentctCom"));
  animationBox->setEditable(true);
  // The user may type a name that is not in the list; it is used for the step but not added to the
  // list.
  animationBox->setInsertPolicy(QComboBox::NoInsert);
  animationBox->setAccessibleName(QStringLiteral("Animation"));
  auto* action = new QHBoxLayout;
  action->addWidget(actionButton);
  action->addWidget(animationBox, 1);
  steps->addLayout(action, 1, 0);
  readButton = button(QStringLiteral("XpBs8"), QStringLiteral("Read (Highlighted Text Only)"));
  steps->addWidget(readButton, 1, 1);
  auto* clicks = new QHBoxLayout;
  doubleClickButton = button(QStringLiteral("XpBs12"), QStringLiteral("Double Click"));
  leftClickButton = button(QStringLiteral("XpBs11"), QStringLiteral("Left Click"));
  rightClickButton = button(QStringLiteral("XpBs10"), QStringLiteral("Right Click"));
  for (auto* b : {doubleClickButton, leftClickButton, rightClickButton}) clicks->addWidget(b);
  steps->addLayout(clicks, 2, 0, 1, 2);
  page->addLayout(steps);

  auto* actions = new QHBoxLayout;
  testRunButton = button(QStringLiteral("XpBs4"), QStringLiteral("Test Run"));
  saveButton = button(QStringLiteral("XpBs5"), QStringLiteral("Save Macro"));
  clearButton = button(QStringLiteral("XpBs7"), QStringLiteral("Clear Results"));
  cancelButton = button(QStringLiteral("XpBs6"), QStringLiteral("Cancel"));
  for (auto* b : {testRunButton, saveButton, clearButton, cancelButton}) actions->addWidget(b);
  page->addLayout(actions);
  auto* foot = new QLabel(
      QStringLiteral("Click any action in any order from the above boxes to merge into one voice command, Be sure to "
                     "use the hold button to define the required time to complete a task on your machine. Always "
                     "Test Run Before Saving."),
      this);
  foot->setWordWrap(true);
  page->addWidget(foot);
  resize(712, 532);

  // picked() comes only from a user's click or key, so filling the lists adds no steps.
  connect(programList, &ClickList::picked, this, &MacroDesigner::addProgramStep);
  connect(webSiteList, &ClickList::picked, this, &MacroDesigner::addWebSiteStep);
  connect(keystrokeList, &ClickList::picked, this, &MacroDesigner::addKeystrokeStep);
  connect(mouseScriptList, &ClickList::picked, this, &MacroDesigner::addMouseScriptStep);
  // Pairs each button with its handler, all of the same form without arguments. A new button does
  // nothing until it has an entry here.
  const std::pair<controls::XpButton*, void (MacroDesigner::*)()> handlers[] = {
      {holdButton, &MacroDesigner::addHoldStep},   {actionButton, &MacroDesigner::addAnimationStep},   {speakButton, &MacroDesigner::addSpeakStep},
      {testRunButton, &MacroDesigner::testRun},   {saveButton, &MacroDesigner::saveMacro},   {cancelButton, &MacroDesigner::cancel},
      {clearButton, &MacroDesigner::clearScript},   {readButton, &MacroDesigner::addReadStep},   {helpButton, &MacroDesigner::showHelp},
      {rightClickButton, &MacroDesigner::addRightClickStep}, {leftClickButton, &MacroDesigner::addLeftClickStep}, {doubleClickButton, &MacroDesigner::addDoubleClickStep}};
  for (const auto& [b, h] : handlers) connect(b, &controls::XpButton::Click, this, h);
  // The script line was created after both name boxes; these calls fix the order name, phrase,
  // script.
  setTabOrder(macroNameBox, voicePhraseBox);
  setTabOrder(voicePhraseBox, scriptBox);
}

// Gives a button the common look; the caption is also its accessible name. A caller that wants
// something else, such as the help button, changes it afterwards.
controls::XpButton* MacroDesigner::button(const QString& name, const QString& caption) {
  auto* b = new controls::XpButton(this, name);
  b->InitProperties();
  b->setCaption(caption);
  b->setButtonStyle(controls::XpButton::XPFace);
  b->setAccessibleName(caption);
  b->setMinimumSize(90, 26);
  return b;
}

// The rows must stay in the store's record order, because appendListStep() turns a row straight
// into a record number; sorting or filtering a list would make steps point at the wrong records.
// An error is passed on with this handler's name, and the form registry's creator then deletes the
// window.
void MacroDesigner::fillLists() {
  try {
    const std::pair<ClickList*, Section> lists[] = {{programList, Section::Programs},
                                                    {webSiteList, Section::WebSites},
                                                    {keystrokeList, Section::SendKeys},
                                                    {mouseScriptList, Section::MouseScripts}};
    for (const auto& [list, section] : lists) {
      // Emptied first, so that a second call does not show the names twice.
      list->clear();
      list->addItems(storeNames(section));
    }
    animationBox->clear();
    for (const QString& name : agent::standardAnimationNames())
      if (name != u"RestPose") animationBox->addItem(name);
    // Set after the names are added, because the first item added to an empty combo box becomes
    // current and would replace the text. RestPose is thus the starting value although the
    // drop-down list leaves it out.
    animationBox->setEditText(QStringLiteral("RestPose"));
  } catch (...) {
    core::passOn(QStringLiteral("Form18.addthelistcom"));
  }
}

// The common path of all step handlers: compose the step, then put it at the end of the script.
// The handler name is only used for error handling.
void MacroDesigner::appendStep(const QString& handler, QChar op, const QString& argument) {
  core::handled(handler, [&] {
    QString step;
    // Text that cannot be a step is caught here and explained to the user. Other errors go on to
    // core::handled, which surrounds the whole body.
    try {
      step = commands::composeMacroStep(op, argument);
    } catch (const core::TrailError&) {
      warn(QStringLiteral("A step cannot hold \"#\", which separates the steps of a macro, nor a line break. "
                          "Please take it out of the text and click the button again."));
      // Leaves the script line as it was, so the steps collected so far are kept.
      return;
    }
    // Steps go to the end, wherever the cursor is, and edits made by hand in the line are kept.
    scriptBox->setText(scriptBox->text() + step);
  });
}

// Uses the selected row and not the current one, since a row can be current without the user
// having picked it. Rows count from 0 and records from 1, so the third row gives argument 3, as in
// "#p3".
void MacroDesigner::appendListStep(const QString& handler, QChar op, ClickList* list) {
  if (list->selectedRow() < 0) return;
  appendStep(handler, op, QString::number(list->selectedRow() + 1));
}

// The letters here must match those checkMacroScript() knows, and each list must go with the
// section its letter stands for there: p programs, w web sites, k keystrokes, m mouse scripts.
void MacroDesigner::addProgramStep() { appendListStep(QStringLiteral("Form18.List1_Click"), u'p', programList); }
void MacroDesigner::addWebSiteStep() { appendListStep(QStringLiteral("Form18.List2_Click"), u'w', webSiteList); }
void MacroDesigner::addKeystrokeStep() { appendListStep(QStringLiteral("Form18.List3_Click"), u'k', keystrokeList); }
void MacroDesigner::addMouseScriptStep() { appendListStep(QStringLiteral("Form18.List4_Click"), u'm', mouseScriptList); }
// The text is passed on as typed; whether it is a whole number in range is decided when the macro
// is saved.
void MacroDesigner::addHoldStep() { appendStep(QStringLiteral("Form18.XpBs1_Click"), u'h', holdSecondsBox->text()); }
void MacroDesigner::addSpeakStep() { appendStep(QStringLiteral("Form18.XpBs3_Click"), u's', speechBox->text()); }
// Takes the text shown in the box, so a typed name works as well as a chosen one.
void MacroDesigner::addAnimationStep() { appendStep(QStringLiteral("Form18.XpBs2_Click"), u'a', animationBox->currentText()); }
// This and the three click steps consist of the letter alone.
void MacroDesigner::addReadStep() { appendStep(QStringLiteral("Form18.XpBs8_Click"), u'r'); }
void MacroDesigner::addLeftClickStep() { appendStep(QStringLiteral("Form18.XpBs11_Click"), u'<'); }
void MacroDesigner::addRightClickStep() { appendStep(QStringLiteral("Form18.XpBs10_Click"), u'>'); }
void MacroDesigner::addDoubleClickStep() { appendStep(QStringLiteral("Form18.XpBs12_Click"), u'^'); }

// Runs the line as it stands, without storing it and without the name, phrase or script checks of
// saveMacro().
void MacroDesigner::testRun() {
  core::handled(QStringLiteral("Form18.XpBs4_Click"), [&] {
    if (scriptBox->text().isEmpty()) return;
    character::MainWindow* w = character::mainWindow();
    // Has to come before the window is dereferenced below; the error is raised inside
    // core::handled.
    if (!w) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
    commands::testmacro(*w, scriptBox->text());
  });
}

// Shows the character before it speaks. Without a character nothing is said and the caller simply
// goes on.
void MacroDesigner::tell(const QString& text) {
  if (auto c = panel::mainLink().character()) {
    c->show();
    c->speak(text);
  }
}

// All checks come before the one write, and each refusal returns with the boxes unchanged, so the
// user can correct them and save again. The order is script, then name and phrase present, then
// name not yet taken.
void MacroDesigner::saveMacro() {
  core::handled(QStringLiteral("Form18.XpBs5_Click"), [&] {
    const QString script = scriptBox->text();
    // An empty line is ignored without a message, whereas a line such as "#" is refused as having
    // no steps.
    if (script.isEmpty()) return;
    commands::CommandStore store(settingsFile());
    // The check and its message share this function, so both count the records of the same store.
    auto count = [&](Section s) { return static_cast<int>(store.count(s)); };
    const MacroCheck check = checkMacroScript(script, count);
    // This happens whatever the verdict is: a script with a speak step followed by a bad step
    // still brings up a hidden character.
    if (check.speaks)
      if (auto c = panel::mainLink().character(); c && !c->visible()) c->show();
    // This refusal is spoken by the character; the other verdicts are shown in a message box.
    if (check.verdict == MacroCheck::Verdict::UnknownLetter) {
      tell(unknownFunctionText());
      return;
    }
    if (check.verdict != MacroCheck::Verdict::Ok) {
      warn(macroCheckMessage(check, count));
      return;
    }
    if (macroNameBox->text().isEmpty() || voicePhraseBox->text().isEmpty()) {
      tell(QStringLiteral(" I am unable to save this command you must provide a name and voice command in order "
                          "for me to save it."));
      return;
    }
    // The name is compared before the phrase is rewritten, so a refusal here leaves the user's
    // phrase as typed.
    if (commands::commandNameTaken(store, Section::Macros, 0, macroNameBox->text())) {
      warn(commands::nameTakenMessage(macroNameBox->text()));
      return;
    }
    // The normalised phrase is put back into the box because the append below reads it from there.
    voicePhraseBox->setText(commands::normaliseVoicePhrase(voicePhraseBox->text()));
    // One write: the count and the whole record together.
    store.append(Section::Macros, {macroNameBox->text(), voicePhraseBox->text(), script});
    tell(QStringLiteral(" I have saved a new macro script command! thanks!"));
    // The boxes are cleared only after the record is stored, since name and phrase are read
    // directly from them.
    macroNameBox->clear();
    voicePhraseBox->clear();
    scriptBox->clear();
    panel::MainLink& link = panel::mainLink();
    // The old commands are removed before all are added again, so that the new macro is included
    // and none is registered twice. Without a character the removal is skipped, but AddCommands()
    // is still called.
    if (auto c = link.character()) c->commands().removeAll();
    link.AddCommands();
    // Comes after the append, so that the macro list can take in the new record.
    refreshMacroList();
    close();
  });
}

// Closes without writing to the store, so the steps composed here are not saved.
void MacroDesigner::cancel() {
  core::handled(QStringLiteral("Form18.XpBs6_Click"), [&] { close(); });
}

// Clears only the script line; the name, the phrase and the step boxes keep their text.
void MacroDesigner::clearScript() {
  core::handled(QStringLiteral("Form18.XpBs7_Click"), [&] { scriptBox->clear(); });
}

// Opens the macro quick reference by its registry name, so provideAutomationForms() must have
// registered it before.
void MacroDesigner::showHelp() {
  core::handled(QStringLiteral("Form18.XpBs9_Click"), [] { core::loadForm(QStringLiteral("Form21")); });
}

}  // namespace automation
