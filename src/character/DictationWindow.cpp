// Dictation mode: what the user says becomes typed text, key commands and
// web searches for the window that has the keyboard focus.
#include "character/DictationWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

#include "agent/AgentLog.h"
#include "character/EventPause.h"
#include "character/MainWindow.h"
#include "character/DictationListener.h"
#include "commands/DictationKeys.h"
#include "controls/ChameleonButton.h"
#include "core/AppState.h"
#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "core/PleaseWaitWindow.h"
#include "core/KeySender.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Service.h"

namespace character {
namespace {

// Raised at the start of load() and lowered on both its normal and its failing path; a way out
// that missed this would leave loading() true for good.
int loadingWindows = 0;

const QString kGoingActive = QStringLiteral(
    "Dictation mode is going active. Say (stop dictation) or (control) to return to command mode.");
const QString kNowActive =
    QStringLiteral("Dictation mode is now active. To stop dictation and return to command mode say control.");

// Null when there is no main window or it has no character, so callers test the result before
// using it.
agent::CharacterPtr mainCharacter() {
  MainWindow* w = mainWindow();
  return w ? w->AgentCharacter : nullptr;
}

}  // namespace

bool DictationWindow::loading() { return loadingWindows > 0; }

// Joins the user's search site and the encoded words. A missing site, or one without an http or
// https prefix, is replaced by the default; trailing slashes are cut so that the path added below
// does not start with a double slash. The words "red fox" become red%20fox, and "c++" becomes
// c%2B%2B.
QString DictationWindow::searchAddress(const QString& words) {
  QString site = platform::IniFile(core::appState().SettingsPath).read(QStringLiteral("Setup"), QStringLiteral("SearchSite"));
  site = site.trimmed();
  if (site.isEmpty() || site == platform::IniFile::NotFound ||
      !(site.startsWith(QStringLiteral("https://")) || site.startsWith(QStringLiteral("http://"))))
    site = QStringLiteral("https://www.google.com");
  while (site.endsWith(u'/')) site.chop(1);
  return site + QStringLiteral("/search?q=") + QString::fromLatin1(QUrl::toPercentEncoding(words.trimmed()));
}

DictationWindow::DictationWindow() {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Dictation Control Window"));
  auto* layout = new QVBoxLayout(this);
  startButton = new controls::ChameleonButton(this, QStringLiteral("chameleonButton1"));
  startButton->setCaption(QStringLiteral("Start Dictation"));
  stopButton = new controls::ChameleonButton(this, QStringLiteral("chameleonButton2"));
  stopButton->setCaption(QStringLiteral("Stop Dictation"));
  spacingGroup = new QGroupBox(QStringLiteral("Spacing"), this);
  spacingGroup->setObjectName(QStringLiteral("fraSpacing"));
  auto* frame = new QVBoxLayout(spacingGroup);
  enableSpacingBox = new QCheckBox(QStringLiteral("&Enable"), spacingGroup);
  enableSpacingBox->setObjectName(QStringLiteral("chkEnableSpacing"));
  enableSpacingBox->setChecked(true);
  spacingExplanation = new QLabel(
      QStringLiteral("If you want, the application can automatically add a space after each phrase. This eliminates "
                     "having two or more phrases clumped together. Usually you will want this on but there are "
                     "occasions when you won't."),
      spacingGroup);
  spacingExplanation->setObjectName(QStringLiteral("Label1"));
  spacingExplanation->setWordWrap(true);
  frame->addWidget(enableSpacingBox);
  frame->addWidget(spacingExplanation);
  manualOption = new QRadioButton(QStringLiteral("Manual"), this);
  manualOption->setObjectName(QStringLiteral("optManual"));
  manualOption->setVisible(false);
  aboutLabel = new QLabel(this);
  aboutLabel->setObjectName(QStringLiteral("lblAbout"));
  keyFileBox = new QLineEdit(this);
  keyFileBox->setObjectName(QStringLiteral("Text1"));
  keyFileBox->setAccessibleName(QStringLiteral("Dictation key file"));
  keyFileBox->setVisible(false);
  // This list and keyStringList are hidden stores rather than controls: row i here holds a phrase
  // and row i there the keys it sends. readKeyFile() fills them together and phraseHeard()
  // searches them.
  phraseList = new QListWidget(this);
  phraseList->setObjectName(QStringLiteral("List2"));
  phraseList->setAccessibleName(QStringLiteral("Dictation phrases"));
  phraseList->setVisible(false);
  keyStringList = new QListWidget(this);
  keyStringList->setObjectName(QStringLiteral("List3"));
  keyStringList->setAccessibleName(QStringLiteral("Dictation key strings"));
  keyStringList->setVisible(false);
  // The hidden widgets are left out of the layout; they belong to the window through their parent
  // alone.
  for (QWidget* w : std::initializer_list<QWidget*>{startButton, stopButton, spacingGroup, aboutLabel})
    layout->addWidget(w);

  // Owned by the window as its child, and its own destructor stops recognition.
  recognizer = new DictationListener(this);
  connect(recognizer, &DictationListener::phraseRecognized, this,
          [this](const QString& text) { phraseHeard(text); });
  connect(recognizer, &DictationListener::recognitionFailed, this,
          [this](const QString& reason) { recognitionFailed(reason); });
  connect(startButton, &controls::ChameleonButton::Click, this, [this] { startDictation(); });
  connect(stopButton, &controls::ChameleonButton::Click, this, [this] { stopDictation(); });
  // Selecting a phrase from code raises the click too.
  connect(phraseList, &QListWidget::currentRowChanged, this, [this](int) { phraseSelected(); });

  // Must come last: load() fills the lists and starts the recogniser, whose signals need the
  // connections made above. An error it passes on leaves the constructor, so the caller gets no
  // window.
  load();
}

DictationWindow::~DictationWindow() = default;

// Switches from command mode to dictation: reads the key commands, silences and hides the
// character, waits, then starts the recogniser. unload() undoes this when the window closes.
void DictationWindow::load() {
  ++loadingWindows;
  try {
    core::Language::Load_from_Lang_File(this);
    core::appState().DictationActive = true;
    // Done before the character is touched, so an unreadable key file ends the load while the
    // character is still as it was.
    readKeyFile();
    // A value of 0 means that help prompts are wanted: the character is shown if need be, speaks
    // the notice and is then hidden, and the pause is longer (8 instead of 5). In both branches
    // the character stops listening before the recogniser starts.
    if (panel::panelForm().disableHelpPromptsBox->Value() == 0) {
      if (agent::CharacterPtr c = mainCharacter()) {
        if (!c->visible()) c->show();
        c->speak(kGoingActive);
        c->listen(false);
        c->hide();
      }
      EventPause().pause(8, 0);
    } else {
      if (agent::CharacterPtr c = mainCharacter()) {
        c->listen(false);
        c->hide();
      }
      EventPause().pause(5, 0);
    }
    QApplication::beep();
    QApplication::beep();
    // Continuous listening and its timer belong to command mode; applyContinuousListening() in
    // unload() brings them back.
    core::appState().ContinuousListening = false;
    if (MainWindow* w = mainWindow()) w->keepAliveTimer->stop();
    // Raises an error when no recogniser can start, which leads to the catch block below. Typing
    // is enabled only after this has worked.
    recognizer->startRecognition();
    TypingEnabled = true;
    agent::appendAgentLog(agent::agentLogLine(QStringLiteral("dictation"), QStringLiteral("frmMain"),
                                              QStringLiteral("Listen"), {QStringLiteral("on")}));
    --loadingWindows;
  } catch (...) {
    --loadingWindows;
    // Nothing stays half-started: recognition off, and the action that
    // opened the window puts command mode back and tells the user.
    unloaded_ = true;
    // stopRecognition() keeps its own errors to itself, so the error that failed the load is still
    // the one passed on below.
    recognizer->stopRecognition();
    core::passOn(QStringLiteral("frmMain.Form_Load"));
  }
}

// The user's dictation key commands into phraseList and keyStringList, row for row.
void DictationWindow::readKeyFile() {
  const bool multiUser = panel::panelForm().multiUserBox->Value() != 0;
  const QString login = core::Utilities::UserName();
  keyFileBox->setText(commands::userDictationFileName(login));
  std::vector<commands::DictationKey> keys;
  try {
    // The file is read completely before the lists are cleared, so a failed read leaves them as
    // they were. A missing file just means no key commands; a phrase without its partner raises
    // 62, and other failures raise 75.
    keys = commands::readDictationKeys(commands::dictationKeyPath(multiUser, login));
  } catch (const commands::DictationFileError& e) {
    if (e.kind() == commands::DictationFileError::Kind::Missing) return;  // no key commands
    if (e.kind() == commands::DictationFileError::Kind::Unpaired)
      core::raise(62, QStringLiteral("Input past end of file: %1").arg(e.message()));
    core::raise(75, QStringLiteral("Path/File access error: %1").arg(e.message()));
  }
  // Keeps row changes during the refill from calling phraseSelected() while the two lists do not
  // match yet.
  const QSignalBlocker quiet(phraseList);
  phraseList->clear();
  keyStringList->clear();
  for (const commands::DictationKey& k : keys) {
    phraseList->addItem(k.phrase);
    keyStringList->addItem(k.keys);
  }
}

void DictationWindow::phraseSelected() {
  core::handled(QStringLiteral("frmMain.List2_Click"), [this] {
    const int row = phraseList->currentRow();
    // The current row is -1 when nothing is selected, and item() would then give null; the row
    // test has to come before the text is read.
    if (phraseList->count() == 0 || row < 0 || phraseList->item(row)->text().isEmpty()) return;
    if (row < keyStringList->count()) keyStringList->setCurrentRow(row);
  });
}

void DictationWindow::startDictation() {
  core::handled(QStringLiteral("frmMain.chameleonButton1_Click"), [this] {
    // If recognition was stopped and the speech options have changed since, this start uses the
    // new ones.
    recognizer->startRecognition();
    setFocus();
  });
}

void DictationWindow::stopDictation() {
  // Stops the recogniser alone: the window stays open and dictation mode stays set, so
  // startDictation() can go on. Leaving the mode takes a close, which runs unload().
  core::handled(QStringLiteral("frmMain.chameleonButton2_Click"), [this] { recognizer->stopRecognition(); });
}

// Takes one phrase through a fixed order of tests: key commands, leaving the mode, typing on
// again, then search and typing. The first three return once they match.
void DictationWindow::phraseHeard(const QString& strRecognizedText) {
  // Selecting rows and processing events can run other code that destroys this window; self then
  // turns null, and the checks below return before a member is used.
  QPointer<DictationWindow> self(this);
  core::handled(
      QStringLiteral("frmMain.spchRecognizer_SpeakRecognized(strRecognizedText)"),
      [&] { return core::Args{strRecognizedText}; },
      [&] {
        agent::appendAgentLog(agent::agentLogLine(QStringLiteral("dictation"), QStringLiteral("frmMain"),
                                                  QStringLiteral("Heard"), {strRecognizedText}));
        // For comparing only; the text typed further down keeps the capitals it was heard with.
        const QString lower = strRecognizedText.toLower();
        // 1. The user's key commands come first, even over the mode phrases.
        for (int i = 0; i < phraseList->count(); ++i) {
          // Moving the selection also moves keyStringList through phraseSelected(). The search
          // stops at the first match, so of two equal phrases the upper row wins.
          phraseList->setCurrentRow(i);
          if (!self) return;
          if (phraseList->item(i)->text().toLower() == lower) {
            // A row without a partner sends an empty key string instead of following a null
            // pointer.
            const QListWidgetItem* keys = keyStringList->item(i);
            core::PushKeys(keys ? keys->text() : QString());
            return;
          }
        }
        // 2. Leaving dictation mode.
        if (lower == u"control" || lower == u"stop dictation") {
          endByPhrase();
          return;
        }
        // 3. Typing on again.
        if (lower == u"dictation") {
          TypingEnabled = true;
          if (agent::CharacterPtr c = mainCharacter()) {
            c->speak(kNowActive);
            c->hide();
          }
          return;
        }
        // Tested after the mode phrases, so that "dictation" can turn typing on again while it is
        // off.
        if (!TypingEnabled) return;
        QString text = strRecognizedText;
        if (enableSpacingBox->isChecked()) {
          text += u' ';
          // The search words are 19 characters long (6 + 1 + 8 + 1 + 3), and position 20 skips the
          // blank after them: "Search Internet for red fox" searches for "red fox", the blank
          // added above being trimmed by searchAddress().
          const QString head = text.left(19);
          if (head == u"Search Internet for" || head == u"search Internet for") {
            platform::service<platform::Launcher>().openDocument(searchAddress(text.mid(20)));
            QCoreApplication::processEvents();
            if (!self) return;
          }
        }
        // Typed as it was heard: no character of it is a key command.
        core::TypeText(text);
      });
}

void DictationWindow::endByPhrase() {
  // Switched off before closing, so a phrase that arrives meanwhile is not typed; close() then
  // leads to unload() through closeEvent().
  TypingEnabled = false;
  close();
}

void DictationWindow::recognitionFailed(const QString& reason) {
  QPointer<DictationWindow> self(this);
  platform::service<platform::Dialogs>().message(
      QStringLiteral("Dictation has stopped: %1. Kelmora is back in command mode.").arg(reason), platform::kAppTitle,
      platform::Buttons::Ok, platform::Icon::Exclamation);
  // The window may have been destroyed while the message was open, so it is closed only if it
  // still exists.
  if (self) close();
}

void DictationWindow::closeEvent(QCloseEvent* event) {
  unload();
  event->accept();
}

// Command mode back whole: recognition off, dictation mode cleared, the
// status icons, the character shown and listening, continuous listening and
// its keep-alive as the Control Panel says. Each step runs even when one
// before it failed.
void DictationWindow::unload() {
  // Runs once. The flag is set before any other step because the event processing below can bring
  // a second close, and load() sets it when it fails, since there is then no active session to
  // undo.
  if (unloaded_) return;
  unloaded_ = true;
  TypingEnabled = false;
  recognizer->stopRecognition();
  agent::appendAgentLog(agent::agentLogLine(QStringLiteral("dictation"), QStringLiteral("frmMain"),
                                            QStringLiteral("Listen"), {QStringLiteral("off")}));
  core::AppState& s = core::appState();
  // Cleared first, so that the character's Show event finds command mode.
  s.DictationActive = false;
  // When the program is quitting, recognition is off and the mode cleared by now, but the
  // character and command mode are not brought back.
  if (s.Quitting) return;
  // Held as a QPointer because the main window can go away while events are processed; each use
  // below tests it again.
  QPointer<MainWindow> w = mainWindow();
  if (w) w->showCommandMode();
  core::handled(QStringLiteral("frmMain.Form_Unload(Cancel)"), [&] {
    // Lives until the end of this block, through both rounds of event processing.
    core::PleaseWait wait;
    if (w && w->AgentCharacter) {
      // Reverses the hide() and listen(false) of load().
      w->AgentCharacter->show();
      w->AgentCharacter->listen(true);
    }
    QCoreApplication::processEvents();
    // Follows the event processing, so events already waiting, such as those from showing the
    // character, are handled before continuous listening is set.
    if (w) w->applyContinuousListening();
    QCoreApplication::processEvents();
    // Cleared again because code run by the event processing above could have set it.
    s.DictationActive = false;
  });
}

void provideDictationForms() {
  // Registers a maker, not a window: each call of it builds a new DictationWindow, whose
  // constructor already starts dictation and may throw.
  core::provideForm(QStringLiteral("frmMain"), [] { return new DictationWindow; });
}

}  // namespace character
