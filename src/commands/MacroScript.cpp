/*
 * Runs a macro script against the main window, one step after another. runMacroScript cuts the
 * text into a local list with parseMacroScript and hands each step to runStep, which chooses the
 * action by the operation letter. Steps that carry a record number get their stored text from
 * numberedRecord, which asks the window for its tables anew each time, so a registration made
 * during a wait affects the steps after it. An exception from a step ends the run; testmacro
 * records it and passes it on.
 */
#include "commands/MacroScript.h"

#include <QClipboard>
#include <QComboBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include "agent/SpeechText.h"
#include "character/AgentErrors.h"
#include "character/MainWindow.h"
#include "commands/CommandTables.h"
#include "commands/Dispatcher.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "core/TextNumbers.h"
#include "core/KeySender.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/MouseDevice.h"
#include "platform/Service.h"

namespace commands {

using character::MainWindow;

std::vector<MacroStep> parseMacroScript(const QString& script) {
  std::vector<MacroStep> steps;
  // Since empty pieces are dropped, at(0) has a character to read. "#aWave#r" gives {a, "Wave"}
  // and {r, ""}; in "s Hello" the blank stays in the argument.
  for (const QString& piece : core::Utilities::SplitNonEmpty(script, QStringLiteral("#")))
    steps.push_back(MacroStep{piece.at(0), piece.mid(1)});
  return steps;
}

QString composeMacroStep(QChar op, const QString& argument) {
  if (op == u'#' || argument.contains(u'#'))
    core::raise(5, QStringLiteral("Invalid procedure call or argument: a macro step cannot hold \"#\", which "
                                  "separates the steps"));
  if (op == u'\r' || op == u'\n' || argument.contains(u'\r') || argument.contains(u'\n'))
    core::raise(5, QStringLiteral("Invalid procedure call or argument: a macro step cannot hold a line break"));
  return QStringLiteral("#") + op + argument;
}

QString macroRangeWarning(QChar op) {
  switch (op.unicode()) {
    case 'p': return QStringLiteral("Warning Incorrect Program Number After #p In Script Command");
    case 'w': return QStringLiteral("Warning Incorrect Webpage Number After #w In Script Command");
    case 'k': return QStringLiteral("Warning Incorrect Keystroke Number After #k In Script Command");
    case 'm': return QStringLiteral("Warning Incorrect Mouse Script Number After #m In Script Command");
    default: return {};
  }
}

QString nothingToReadText() {
  return QStringLiteral(
      " Nothing Was Found To Read. First you must highlight the text you want me to read then say read selection or "
      "read. Also you can highlight the window with the page you want me to read and tell me to select all then "
      "tell me to read.");
}

namespace {

struct NumberedKind {
  Section section;
  const char* field;
};

// Any letter other than p, w and k gets the mouse scripts, so call this only for the four numbered
// operations. A new numbered letter needs a case here and in macroRangeWarning.
NumberedKind kindOf(QChar op) {
  switch (op.unicode()) {
    case 'p': return {Section::Programs, "program exe"};
    case 'w': return {Section::WebSites, "Webaddress"};
    case 'k': return {Section::SendKeys, "KeySend"};
    default: return {Section::MouseScripts, "MOUSESCRIPT"};
  }
}

// The stored text a numbered step names, or nothing (after the warning) when
// the number lies outside the records of its kind.
std::optional<QString> numberedRecord(MainWindow& w, const MacroStep& step) {
  const qint16 n = core::CInt(step.argument);
  const NumberedKind kind = kindOf(step.op);
  std::shared_ptr<const CommandTables> tables = w.commandTables();
  // Before the first registration there are no tables and the count is 0, so the range test below
  // refuses each number and the null pointer is not dereferenced.
  const int count = tables ? tables->count(kind.section) : 0;
  // Records count from 1. With three stored programs, "2.5" has become 2 and passes, while "3.5"
  // has become 4 and brings the warning.
  if (n < 1 || n > count) {
    platform::service<platform::Dialogs>().message(macroRangeWarning(step.op), platform::kAppTitle,
                                                   platform::Buttons::Ok, platform::Icon::Critical);
    return std::nullopt;
  }
  return tables->text(kind.section, QString::fromLatin1(kind.field), n);
}

// Ctrl+C to the active window; returns the clipboard's text once the copy
// has reached it (or after half a second, when nothing new was copied).
QString copySelection() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  QEventLoop loop;
  QTimer limit;
  limit.setSingleShot(true);
  // Whichever signal comes first ends the loop: the clipboard change or the timer. Both are
  // connected before the keys are sent, and the half second starts only after that.
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(clipboard, &QClipboard::dataChanged, &loop, &QEventLoop::quit);
  core::PushKeys(QStringLiteral("^c"));
  limit.start(500);
  loop.exec();
  return clipboard->text();
}

bool knownTone(const QString& tone) { return tone == u"Normal" || tone == u"Monotone" || tone == u"Whisper"; }

// The "r" step: the selection read aloud with the main window's tone.
void readSelection(MainWindow& w) {
  // copySelection runs an event loop in which the window can be destroyed, so after it only self
  // is used, and the character is looked up again.
  QPointer<MainWindow> self(&w);
  w.sayTextBox->setPlainText(QString());
  mainCharacter(w).play(QStringLiteral("Read"));
  const QString copied = copySelection();
  if (!self) return;
  self->sayTextBox->setPlainText(copied);
  MainWindow& win = *self;
  agent::Character& c = mainCharacter(win);
  if (copied.isEmpty()) {
    showWhenHidden(c);
    c.speak(win.speechPrefix() + nothingToReadText());
    return;
  }
  QString text = copied;
  const bool ignoreMarks = panel::panelForm().ignoreSpecialCharactersBox->Value() == 1;
  if (ignoreMarks) {
    // The pass count is a 16-bit number.
    if (text.size() > 32767) core::raise(6, QStringLiteral("Overflow"));
    // Each mark turns into one blank, so the length stays the same: "a_b>c" becomes "a b c".
    for (QChar mark : {QChar(u'>'), QChar(u'*'), QChar(u'_')}) text.replace(mark, u' ');
    win.sayTextBox->setPlainText(text);
  }
  const QString tone = win.toneBox->currentText();
  if (knownTone(tone)) {
    if (ignoreMarks && tone == u"Normal") showWhenHidden(c);
    // The copied text is spoken literally: no part of it is read as a tag.
    c.speak(win.speechPrefix(tone) + agent::escapeSpeechText(text));
  }
  win.sayTextBox->setPlainText(QString());
  c.play(QStringLiteral("ReadReturn"));
}

void runStep(MainWindow& w, const MacroStep& step) {
  switch (step.op.unicode()) {
    case 'p': {
      // An empty result means the warning has been shown; the step then does nothing and the
      // script goes on. The "w", "k" and "m" steps work the same way.
      std::optional<QString> program = numberedRecord(w, step);
      if (program) core::Utilities::Shell(*program, 1);
      return;
    }
    case 'w': {
      std::optional<QString> address = numberedRecord(w, step);
      if (address) openWebAddress(*address);
      return;
    }
    case 'k': {
      std::optional<QString> keys = numberedRecord(w, step);
      if (keys) core::PushKeys(*keys);
      return;
    }
    case 'h':
      core::Utilities::Wait(core::CInt(step.argument));
      return;
    case 's': {
      agent::Character& c = mainCharacter(w);
      showWhenHidden(c);
      // Unlike the copied text of the "r" step, the argument is not escaped, so speech tags
      // written in the script stay tags.
      c.speak(w.speechPrefix() + step.argument);
      return;
    }
    case '>':
      clickMouse(platform::MouseDevice::Button::Right, 1);
      return;
    case '<':
      clickMouse(platform::MouseDevice::Button::Left, 1);
      return;
    case '^':
      clickMouse(platform::MouseDevice::Button::Left, 2);
      return;
    case 'a': {
      agent::Character& c = mainCharacter(w);
      showWhenHidden(c);
      // Stopping first keeps this animation from waiting, so an "a" step directly after another
      // can cut the earlier one short; an "h" step between them gives it time.
      c.stop();
      c.play(step.argument);
      return;
    }
    case 'r':
      readSelection(w);
      return;
    case 'm': {
      std::optional<QString> stored = numberedRecord(w, step);
      if (!stored) return;
      playMouseScript(*stored);
      return;
    }
    default:
      return;  // not an operation: skipped without a message
  }
}

}  // namespace

void runMacroScript(MainWindow& w, const QString& script) {
  QPointer<MainWindow> self(&w);
  // mainCharacter raises error 91 when no character is loaded, so even a script made of clicks
  // alone does not start without one.
  endListening(mainCharacter(w));
  const std::vector<MacroStep> steps = parseMacroScript(script);
  for (const MacroStep& step : steps) {
    // The main window can go while a step lets events run (a quit command
    // in a wait): the rest of the script has nothing to act on.
    if (!self) return;
    runStep(*self, step);
  }
  yieldOnce();
}

void testmacro(MainWindow& w, const QString& strstuff) {
  try {
    runMacroScript(w, strstuff);
  } catch (...) {
    // The helper is given no exception, so it must be called inside this handler, where the
    // current one can still be reached.
    character::passOnKeepingAgentErrors(QStringLiteral("Form1.testmacro(strstuff)"), {strstuff});
  }
}

}  // namespace commands
