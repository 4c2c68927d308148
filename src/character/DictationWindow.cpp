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

int loadingWindows = 0;

const QString kGoingActive = QStringLiteral(
    "Dictation mode is going active. Say (stop dictation) or (control) to return to command mode.");
const QString kNowActive =
    QStringLiteral("Dictation mode is now active. To stop dictation and return to command mode say control.");

agent::CharacterPtr mainCharacter() {
  MainWindow* w = mainWindow();
  return w ? w->AgentCharacter : nullptr;
}

}  // namespace

bool DictationWindow::loading() { return loadingWindows > 0; }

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
  chameleonButton1 = new controls::ChameleonButton(this, QStringLiteral("chameleonButton1"));
  chameleonButton1->setCaption(QStringLiteral("Start Dictation"));
  chameleonButton2 = new controls::ChameleonButton(this, QStringLiteral("chameleonButton2"));
  chameleonButton2->setCaption(QStringLiteral("Stop Dictation"));
  fraSpacing = new QGroupBox(QStringLiteral("Spacing"), this);
  fraSpacing->setObjectName(QStringLiteral("fraSpacing"));
  auto* frame = new QVBoxLayout(fraSpacing);
  chkEnableSpacing = new QCheckBox(QStringLiteral("&Enable"), fraSpacing);
  chkEnableSpacing->setObjectName(QStringLiteral("chkEnableSpacing"));
  chkEnableSpacing->setChecked(true);
  Label1 = new QLabel(
      QStringLiteral("If you want, the application can automatically add a space after each phrase. This eliminates "
                     "having two or more phrases clumped together. Usually you will want this on but there are "
                     "occasions when you won't."),
      fraSpacing);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  frame->addWidget(chkEnableSpacing);
  frame->addWidget(Label1);
  optManual = new QRadioButton(QStringLiteral("Manual"), this);
  optManual->setObjectName(QStringLiteral("optManual"));
  optManual->setVisible(false);
  lblAbout = new QLabel(this);
  lblAbout->setObjectName(QStringLiteral("lblAbout"));
  Text1 = new QLineEdit(this);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setAccessibleName(QStringLiteral("Dictation key file"));
  Text1->setVisible(false);
  List2 = new QListWidget(this);
  List2->setObjectName(QStringLiteral("List2"));
  List2->setAccessibleName(QStringLiteral("Dictation phrases"));
  List2->setVisible(false);
  List3 = new QListWidget(this);
  List3->setObjectName(QStringLiteral("List3"));
  List3->setAccessibleName(QStringLiteral("Dictation key strings"));
  List3->setVisible(false);
  for (QWidget* w : std::initializer_list<QWidget*>{chameleonButton1, chameleonButton2, fraSpacing, lblAbout})
    layout->addWidget(w);

  spchRecognizer = new DictationListener(this);
  connect(spchRecognizer, &DictationListener::SpeakRecognized, this,
          [this](const QString& text) { spchRecognizer_SpeakRecognized(text); });
  connect(spchRecognizer, &DictationListener::RecognitionFailed, this,
          [this](const QString& reason) { recognitionFailed(reason); });
  connect(chameleonButton1, &controls::ChameleonButton::Click, this, [this] { chameleonButton1_Click(); });
  connect(chameleonButton2, &controls::ChameleonButton::Click, this, [this] { chameleonButton2_Click(); });
  // Selecting a phrase from code raises the click too.
  connect(List2, &QListWidget::currentRowChanged, this, [this](int) { List2_Click(); });

  Form_Load();
}

DictationWindow::~DictationWindow() = default;

void DictationWindow::Form_Load() {
  ++loadingWindows;
  try {
    core::Language::Load_from_Lang_File(this);
    core::appState().DictationActive = true;
    readKeyFile();
    if (panel::panelForm().Check18->Value() == 0) {
      if (agent::CharacterPtr c = mainCharacter()) {
        if (!c->visible()) c->show();
        c->speak(kGoingActive);
        c->listen(false);
        c->hide();
      }
      EventPause().pPause(8, 0);
    } else {
      if (agent::CharacterPtr c = mainCharacter()) {
        c->listen(false);
        c->hide();
      }
      EventPause().pPause(5, 0);
    }
    QApplication::beep();
    QApplication::beep();
    core::appState().ContinuousListening = false;
    if (MainWindow* w = mainWindow()) w->keepAliveTimer->stop();
    spchRecognizer->StartRecognition();
    TypingEnabled = true;
    agent::appendAgentLog(agent::agentLogLine(QStringLiteral("dictation"), QStringLiteral("frmMain"),
                                              QStringLiteral("Listen"), {QStringLiteral("on")}));
    --loadingWindows;
  } catch (...) {
    --loadingWindows;
    // Nothing stays half-started: recognition off, and the action that
    // opened the window puts command mode back and tells the user.
    unloaded_ = true;
    spchRecognizer->StopRecognition();
    core::passOn(QStringLiteral("frmMain.Form_Load"));
  }
}

// The user's dictation key commands into List2 and List3, row for row.
void DictationWindow::readKeyFile() {
  const bool multiUser = panel::panelForm().Check16->Value() != 0;
  const QString login = core::Utilities::UserName();
  Text1->setText(commands::userDictationFileName(login));
  std::vector<commands::DictationKey> keys;
  try {
    keys = commands::readDictationKeys(commands::dictationKeyPath(multiUser, login));
  } catch (const commands::DictationFileError& e) {
    if (e.kind() == commands::DictationFileError::Kind::Missing) return;  // no key commands
    if (e.kind() == commands::DictationFileError::Kind::Unpaired)
      core::raise(62, QStringLiteral("Input past end of file: %1").arg(e.message()));
    core::raise(75, QStringLiteral("Path/File access error: %1").arg(e.message()));
  }
  const QSignalBlocker quiet(List2);
  List2->clear();
  List3->clear();
  for (const commands::DictationKey& k : keys) {
    List2->addItem(k.phrase);
    List3->addItem(k.keys);
  }
}

void DictationWindow::List2_Click() {
  core::handled(QStringLiteral("frmMain.List2_Click"), [this] {
    const int row = List2->currentRow();
    if (List2->count() == 0 || row < 0 || List2->item(row)->text().isEmpty()) return;
    if (row < List3->count()) List3->setCurrentRow(row);
  });
}

void DictationWindow::chameleonButton1_Click() {
  core::handled(QStringLiteral("frmMain.chameleonButton1_Click"), [this] {
    spchRecognizer->StartRecognition();
    setFocus();
  });
}

void DictationWindow::chameleonButton2_Click() {
  core::handled(QStringLiteral("frmMain.chameleonButton2_Click"), [this] { spchRecognizer->StopRecognition(); });
}

void DictationWindow::spchRecognizer_SpeakRecognized(const QString& strRecognizedText) {
  QPointer<DictationWindow> self(this);
  core::handled(
      QStringLiteral("frmMain.spchRecognizer_SpeakRecognized(strRecognizedText)"),
      [&] { return core::Args{strRecognizedText}; },
      [&] {
        agent::appendAgentLog(agent::agentLogLine(QStringLiteral("dictation"), QStringLiteral("frmMain"),
                                                  QStringLiteral("Heard"), {strRecognizedText}));
        const QString lower = strRecognizedText.toLower();
        // 1. The user's key commands come first, even over the mode phrases.
        for (int i = 0; i < List2->count(); ++i) {
          List2->setCurrentRow(i);
          if (!self) return;
          if (List2->item(i)->text().toLower() == lower) {
            const QListWidgetItem* keys = List3->item(i);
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
        if (!TypingEnabled) return;
        QString text = strRecognizedText;
        if (chkEnableSpacing->isChecked()) {
          text += u' ';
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
  TypingEnabled = false;
  close();
}

void DictationWindow::recognitionFailed(const QString& reason) {
  QPointer<DictationWindow> self(this);
  platform::service<platform::Dialogs>().message(
      QStringLiteral("Dictation has stopped: %1. Kelmora is back in command mode.").arg(reason), platform::kAppTitle,
      platform::Buttons::Ok, platform::Icon::Exclamation);
  if (self) close();
}

void DictationWindow::closeEvent(QCloseEvent* event) {
  Form_Unload();
  event->accept();
}

// Command mode back whole: recognition off, dictation mode cleared, the
// status icons, the character shown and listening, continuous listening and
// its keep-alive as the Control Panel says. Each step runs even when one
// before it failed.
void DictationWindow::Form_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  TypingEnabled = false;
  spchRecognizer->StopRecognition();
  agent::appendAgentLog(agent::agentLogLine(QStringLiteral("dictation"), QStringLiteral("frmMain"),
                                            QStringLiteral("Listen"), {QStringLiteral("off")}));
  core::AppState& s = core::appState();
  // Cleared first, so that the character's Show event finds command mode.
  s.DictationActive = false;
  if (s.Quitting) return;
  QPointer<MainWindow> w = mainWindow();
  if (w) w->showCommandMode();
  core::handled(QStringLiteral("frmMain.Form_Unload(Cancel)"), [&] {
    core::PleaseWait wait;
    if (w && w->AgentCharacter) {
      w->AgentCharacter->show();
      w->AgentCharacter->listen(true);
    }
    QCoreApplication::processEvents();
    if (w) w->applyContinuousListening();
    QCoreApplication::processEvents();
    s.DictationActive = false;
  });
}

void provideDictationForms() {
  core::provideForm(QStringLiteral("frmMain"), [] { return new DictationWindow; });
}

}  // namespace character
