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

MacroDesigner::MacroDesigner(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form18"));
  setWindowTitle(QStringLiteral("Kelmora - Advanced Macro Designer"));
  platform::closeOnEscape(this);
  setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  auto* page = new QVBoxLayout(this);

  // The four source lists side by side.
  auto* sources = new QGridLayout;
  struct Source {
    ClickList** list;
    const char* name;
    const char* title;
    const char* tip;
  };
  const Source lists[] = {
      {&List1, "List1", "Programs / Files / Shoutcuts", "Click on the program to add"},
      {&List2, "List2", "Webpages / Internet ", "Click the webpage to add"},
      {&List3, "List3", "Keyboard Commands", "Click the keystroke to add"},
      {&List4, "List4", "Mouse Scripts", "Click the mouse script to add"},
  };
  int col = 0;
  for (const Source& s : lists) {
    *s.list = new ClickList(T(s.name), this);
    (*s.list)->setToolTip(T(s.tip));
    sources->addWidget(heading(T(s.title), this, *s.list), 0, col);
    sources->addWidget(*s.list, 1, col);
    ++col;
  }
  page->addLayout(sources, 1);

  auto* names = new QGridLayout;
  Text1 = new QLineEdit(this);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setToolTip(QStringLiteral("Name this macro here"));
  Text2 = new QLineEdit(this);
  Text2->setObjectName(QStringLiteral("Text2"));
  Text2->setToolTip(QStringLiteral("Type in what you want to say to launch this macro"));
  names->addWidget(heading(QStringLiteral("Pick a unique name for this advanced macro"), this, Text1), 0, 0);
  names->addWidget(Text1, 1, 0);
  names->addWidget(heading(QStringLiteral("Enter Voice Activation Command"), this, Text2), 0, 1);
  names->addWidget(Text2, 1, 1);
  page->addLayout(names);

  auto* results = new QHBoxLayout;
  Text3 = new QLineEdit(this);
  Text3->setObjectName(QStringLiteral("Text3"));
  Text3->setToolTip(QStringLiteral("Be Carefull if you edit this line!"));
  results->addWidget(heading(QStringLiteral("Scripting Results: "), this, Text3));
  XpBs9 = button(QStringLiteral("XpBs9"), QStringLiteral("?"));
  XpBs9->setButtonStyle(controls::XpBs::Borderless);
  XpBs9->setToolTip(QStringLiteral("Click here for help"));
  XpBs9->setAccessibleName(QStringLiteral("Help"));
  XpBs9->setFixedSize(24, 24);
  results->addWidget(XpBs9);
  results->addStretch(1);
  page->addLayout(results);
  page->addWidget(Text3);

  // The fixed steps.
  auto* steps = new QGridLayout;
  XpBs1 = button(QStringLiteral("XpBs1"), QStringLiteral("Hold"));
  Text4 = new QLineEdit(QStringLiteral("25"), this);
  Text4->setObjectName(QStringLiteral("Text4"));
  Text4->setAlignment(Qt::AlignCenter);
  Text4->setMaxLength(4);
  Text4->setAccessibleName(QStringLiteral("Hold for seconds"));
  Text4->setFixedWidth(60);
  auto* hold = new QHBoxLayout;
  hold->addWidget(XpBs1);
  hold->addWidget(new QLabel(QStringLiteral("for"), this));
  hold->addWidget(Text4);
  hold->addWidget(new QLabel(QStringLiteral("seconds"), this));
  hold->addStretch(1);
  steps->addLayout(hold, 0, 0);
  XpBs3 = button(QStringLiteral("XpBs3"), QStringLiteral("Speak"));
  Text5 = new QLineEdit(this);
  Text5->setObjectName(QStringLiteral("Text5"));
  Text5->setToolTip(QStringLiteral("Insert what you want the character to say"));
  Text5->setAccessibleName(QStringLiteral("What to say"));
  auto* speak = new QHBoxLayout;
  speak->addWidget(XpBs3);
  speak->addWidget(Text5, 1);
  steps->addLayout(speak, 0, 1);
  XpBs2 = button(QStringLiteral("XpBs2"), QStringLiteral("Action"));
  ActAgentctCom = new QComboBox(this);
  ActAgentctCom->setObjectName(QStringLiteral("ActAgentctCom"));
  ActAgentctCom->setEditable(true);
  ActAgentctCom->setInsertPolicy(QComboBox::NoInsert);
  ActAgentctCom->setAccessibleName(QStringLiteral("Animation"));
  auto* action = new QHBoxLayout;
  action->addWidget(XpBs2);
  action->addWidget(ActAgentctCom, 1);
  steps->addLayout(action, 1, 0);
  XpBs8 = button(QStringLiteral("XpBs8"), QStringLiteral("Read (Highlighted Text Only)"));
  steps->addWidget(XpBs8, 1, 1);
  auto* clicks = new QHBoxLayout;
  XpBs12 = button(QStringLiteral("XpBs12"), QStringLiteral("Double Click"));
  XpBs11 = button(QStringLiteral("XpBs11"), QStringLiteral("Left Click"));
  XpBs10 = button(QStringLiteral("XpBs10"), QStringLiteral("Right Click"));
  for (auto* b : {XpBs12, XpBs11, XpBs10}) clicks->addWidget(b);
  steps->addLayout(clicks, 2, 0, 1, 2);
  page->addLayout(steps);

  auto* actions = new QHBoxLayout;
  XpBs4 = button(QStringLiteral("XpBs4"), QStringLiteral("Test Run"));
  XpBs5 = button(QStringLiteral("XpBs5"), QStringLiteral("Save Macro"));
  XpBs7 = button(QStringLiteral("XpBs7"), QStringLiteral("Clear Results"));
  XpBs6 = button(QStringLiteral("XpBs6"), QStringLiteral("Cancel"));
  for (auto* b : {XpBs4, XpBs5, XpBs7, XpBs6}) actions->addWidget(b);
  page->addLayout(actions);
  auto* foot = new QLabel(
      QStringLiteral("Click any action in any order from the above boxes to merge into one voice command, Be sure to "
                     "use the hold button to define the required time to complete a task on your machine. Always "
                     "Test Run Before Saving."),
      this);
  foot->setWordWrap(true);
  page->addWidget(foot);
  resize(712, 532);

  connect(List1, &ClickList::Click, this, &MacroDesigner::List1_Click);
  connect(List2, &ClickList::Click, this, &MacroDesigner::List2_Click);
  connect(List3, &ClickList::Click, this, &MacroDesigner::List3_Click);
  connect(List4, &ClickList::Click, this, &MacroDesigner::List4_Click);
  const std::pair<controls::XpBs*, void (MacroDesigner::*)()> handlers[] = {
      {XpBs1, &MacroDesigner::XpBs1_Click},   {XpBs2, &MacroDesigner::XpBs2_Click},   {XpBs3, &MacroDesigner::XpBs3_Click},
      {XpBs4, &MacroDesigner::XpBs4_Click},   {XpBs5, &MacroDesigner::XpBs5_Click},   {XpBs6, &MacroDesigner::XpBs6_Click},
      {XpBs7, &MacroDesigner::XpBs7_Click},   {XpBs8, &MacroDesigner::XpBs8_Click},   {XpBs9, &MacroDesigner::XpBs9_Click},
      {XpBs10, &MacroDesigner::XpBs10_Click}, {XpBs11, &MacroDesigner::XpBs11_Click}, {XpBs12, &MacroDesigner::XpBs12_Click}};
  for (const auto& [b, h] : handlers) connect(b, &controls::XpBs::Click, this, h);
  setTabOrder(Text1, Text2);
  setTabOrder(Text2, Text3);
}

controls::XpBs* MacroDesigner::button(const QString& name, const QString& caption) {
  auto* b = new controls::XpBs(this, name);
  b->InitProperties();
  b->setCaption(caption);
  b->setButtonStyle(controls::XpBs::XPFace);
  b->setAccessibleName(caption);
  b->setMinimumSize(90, 26);
  return b;
}

void MacroDesigner::addthelistcom() {
  try {
    const std::pair<ClickList*, Section> lists[] = {{List1, Section::Programs},
                                                    {List2, Section::WebSites},
                                                    {List3, Section::SendKeys},
                                                    {List4, Section::MouseScripts}};
    for (const auto& [list, section] : lists) {
      list->clear();
      list->addItems(storeNames(section));
    }
    ActAgentctCom->clear();
    for (const QString& name : agent::standardAnimationNames())
      if (name != u"RestPose") ActAgentctCom->addItem(name);
    ActAgentctCom->setEditText(QStringLiteral("RestPose"));
  } catch (...) {
    core::passOn(QStringLiteral("Form18.addthelistcom"));
  }
}

void MacroDesigner::appendStep(const QString& handler, QChar op, const QString& argument) {
  core::handled(handler, [&] {
    QString step;
    try {
      step = commands::composeMacroStep(op, argument);
    } catch (const core::VbError&) {
      warn(QStringLiteral("A step cannot hold \"#\", which separates the steps of a macro, nor a line break. "
                          "Please take it out of the text and click the button again."));
      return;
    }
    Text3->setText(Text3->text() + step);
  });
}

void MacroDesigner::appendListStep(const QString& handler, QChar op, ClickList* list) {
  if (list->ListIndex() < 0) return;
  appendStep(handler, op, QString::number(list->ListIndex() + 1));
}

void MacroDesigner::List1_Click() { appendListStep(QStringLiteral("Form18.List1_Click"), u'p', List1); }
void MacroDesigner::List2_Click() { appendListStep(QStringLiteral("Form18.List2_Click"), u'w', List2); }
void MacroDesigner::List3_Click() { appendListStep(QStringLiteral("Form18.List3_Click"), u'k', List3); }
void MacroDesigner::List4_Click() { appendListStep(QStringLiteral("Form18.List4_Click"), u'm', List4); }
void MacroDesigner::XpBs1_Click() { appendStep(QStringLiteral("Form18.XpBs1_Click"), u'h', Text4->text()); }
void MacroDesigner::XpBs3_Click() { appendStep(QStringLiteral("Form18.XpBs3_Click"), u's', Text5->text()); }
void MacroDesigner::XpBs2_Click() { appendStep(QStringLiteral("Form18.XpBs2_Click"), u'a', ActAgentctCom->currentText()); }
void MacroDesigner::XpBs8_Click() { appendStep(QStringLiteral("Form18.XpBs8_Click"), u'r'); }
void MacroDesigner::XpBs11_Click() { appendStep(QStringLiteral("Form18.XpBs11_Click"), u'<'); }
void MacroDesigner::XpBs10_Click() { appendStep(QStringLiteral("Form18.XpBs10_Click"), u'>'); }
void MacroDesigner::XpBs12_Click() { appendStep(QStringLiteral("Form18.XpBs12_Click"), u'^'); }

void MacroDesigner::XpBs4_Click() {
  core::handled(QStringLiteral("Form18.XpBs4_Click"), [&] {
    if (Text3->text().isEmpty()) return;
    character::MainWindow* w = character::mainWindow();
    if (!w) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
    commands::testmacro(*w, Text3->text());
  });
}

void MacroDesigner::tell(const QString& text) {
  if (auto c = panel::mainLink().character()) {
    c->show();
    c->speak(text);
  }
}

void MacroDesigner::XpBs5_Click() {
  core::handled(QStringLiteral("Form18.XpBs5_Click"), [&] {
    const QString script = Text3->text();
    if (script.isEmpty()) return;
    commands::CommandStore store(settingsFile());
    auto count = [&](Section s) { return static_cast<int>(store.count(s)); };
    const MacroCheck check = checkMacroScript(script, count);
    if (check.speaks)
      if (auto c = panel::mainLink().character(); c && !c->visible()) c->show();
    if (check.verdict == MacroCheck::Verdict::UnknownLetter) {
      tell(unknownFunctionText());
      return;
    }
    if (check.verdict != MacroCheck::Verdict::Ok) {
      warn(macroCheckMessage(check, count));
      return;
    }
    if (Text1->text().isEmpty() || Text2->text().isEmpty()) {
      tell(QStringLiteral(" I am unable to save this command you must provide a name and voice command in order "
                          "for me to save it."));
      return;
    }
    if (commands::commandNameTaken(store, Section::Macros, 0, Text1->text())) {
      warn(commands::nameTakenMessage(Text1->text()));
      return;
    }
    Text2->setText(commands::normaliseVoicePhrase(Text2->text()));
    // One write: the count and the whole record together.
    store.append(Section::Macros, {Text1->text(), Text2->text(), script});
    tell(QStringLiteral(" I have saved a new macro script command! thanks!"));
    Text1->clear();
    Text2->clear();
    Text3->clear();
    panel::MainLink& link = panel::mainLink();
    if (auto c = link.character()) c->commands().removeAll();
    link.AddCommands();
    refreshMacroList();
    close();
  });
}

void MacroDesigner::XpBs6_Click() {
  core::handled(QStringLiteral("Form18.XpBs6_Click"), [&] { close(); });
}

void MacroDesigner::XpBs7_Click() {
  core::handled(QStringLiteral("Form18.XpBs7_Click"), [&] { Text3->clear(); });
}

void MacroDesigner::XpBs9_Click() {
  core::handled(QStringLiteral("Form18.XpBs9_Click"), [] { core::loadForm(QStringLiteral("Form21")); });
}

}  // namespace automation
