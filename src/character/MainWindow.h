#pragma once
// MainWindow: the main window, home of the running program. It owns the one
// character ("character", held in AgentCharacter) on the character host
// (characterHost), the task pane, the speech options, the status icons and
// the mail, listening keep-alive and idle-chatter timers.
//
// Members are named for what they hold; each widget keeps its object name
// (the name language files and tests look it up by), given in quotes below.
//
// Its load (load()) is the second half of start-up: settings with their
// defaults, the character and its voice, registration of every voice command
// (AddCommands), the Control Panel step, the greeting, listening and timers.
// A damaged settings file, a missing character or voice end in the start-up
// failure handler (factory restore, character choice, messages).
//
// The window is created by the form registry ("Form1"); other windows reach
// it with mainWindow() and never keep the pointer across a yield.
//
// Seams: setHostFactory() gives new windows a host (a FakeHost in tests);
// services() holds what other parts plug in: the command dispatcher that
// receives the character's Command events, the mail check run at start and
// by mailTimer, the animation lists, the tutor, reading a file aloud, the
// editors' delete procedures for the duplicate repair.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <exception>
#include <cstdint>
#include <functional>
#include <memory>

#include "agent/Host.h"
#include "commands/CommandTables.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QTimer;

namespace controls {
class ChameleonButton;
}
namespace platform {
class TaskPane;
class ImageList;
}  // namespace platform

namespace character {

class RecognizerControl;
struct StartupValues;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // host: the character host; null takes the one setHostFactory() gives, or
  // the real host.
  explicit MainWindow(std::shared_ptr<agent::Host> host = {}, QWidget* parent = nullptr);
  ~MainWindow() override;

  // ---- the character ----
  // The character host. Owned by the window.
  agent::Host* characterHost = nullptr;
  // The loaded character "character" (null before the load and after the
  // character is unloaded).
  agent::CharacterPtr AgentCharacter;
  // The hidden command-recognition control.
  RecognizerControl* recognizerControl = nullptr;

  // ---- values filled by the load ----
  QString MailServer;
  QString MailUser;
  QString MailPassword;  // plain; never shown, logged or spoken
  QString BootFolder;
  QString SetupName;
  QString SetupGreeting;
  // The folder the character-file dialog opens in (MainWindow.Common).
  QString CommonInitDir;

  // The command tables (rebuilt by every AddCommands). Readers take the
  // pointer and keep it for the duration of their work.
  std::shared_ptr<const commands::CommandTables> commandTables() const { return tables_; }

  // ---- controls ----
  QTimer* mailTimer = nullptr;         // "Timer1": mail check, 65530 ms
  QTimer* keepAliveTimer = nullptr;    // "Timer2": continuous-listening keep-alive, 7000 ms design
  QTimer* idleChatterTimer = nullptr;  // "Timer3": idle chatter, 60000 ms

  QSlider* volumeSlider = nullptr;       // "Slider1": volume 1..65535
  QSlider* pitchSlider = nullptr;        // "Slider2": pitch 50..400
  QSlider* speedSlider = nullptr;        // "Slider3": speed 50..250
  QComboBox* toneBox = nullptr;          // "Combo1": tone: Normal, Monotone, Whisper
  QPlainTextEdit* sayTextBox = nullptr;  // "Text1": text to say; reading aloud's buffer
  QLineEdit* appLocationBox = nullptr;   // "Text3", hidden: AppLocation
  QLineEdit* sceneBox = nullptr;         // "Text2", hidden: the joke scene SecretScenesWindow plays (empty)

  controls::ChameleonButton* loadDefaultsButton = nullptr;  // "chameleonButton1": "Load Defaults"
  controls::ChameleonButton* sayItButton = nullptr;         // "chameleonButton2": "Say It"
  controls::ChameleonButton* testVoiceButton = nullptr;     // "chameleonButton3": "Test Voice"
  controls::ChameleonButton* nextTipButton = nullptr;       // "chameleonButton4": tip panel "Next"

  // Status icons: command mode off/on ("Image3", "Image4"), continuous
  // listening off/on ("Image5", "Image6"), dictation off/on ("Image7",
  // "Image8").
  QLabel* commandOffIcon = nullptr;
  QLabel* commandOnIcon = nullptr;
  QLabel* listeningOffIcon = nullptr;
  QLabel* listeningOnIcon = nullptr;
  QLabel* dictationOffIcon = nullptr;
  QLabel* dictationOnIcon = nullptr;

  QLabel* statusLine = nullptr;             // "Label1": the line under the status icons
  QLabel* microphoneWizardLink = nullptr;   // "Label11": "Microphone Adjustment Wizard"
  QLabel* commandTrainingLink = nullptr;    // "Label12": "Voice Command Training Wizard"
  QLabel* dictationTrainingLink = nullptr;  // "Label13": "Dictation Training Wizard"
  QLabel* minimizeButton = nullptr;         // "Label15": "_"
  QLabel* quitButton = nullptr;             // "Label16": "x"
  QLabel* hideButton = nullptr;             // "Label18": "h"
  QLabel* tipLabel = nullptr;               // "LabelTip": the tip panel's text

  platform::TaskPane* taskPane = nullptr;  // "vbalExplorerBarCtl1"
  // The image lists every task pane of the program uses (item and title
  // icons).
  std::shared_ptr<platform::ImageList> itemIcons;
  std::shared_ptr<platform::ImageList> titleIcons;
  // Hidden picture box ("picRes"): the watermark of the first task-pane bar.
  QLabel* watermarkPicture = nullptr;

  // ---- public procedures ----
  // The load (first start and character reload). Handles its own errors.
  void load();
  // Registers every voice command with the character and rebuilds the
  // command tables. Errors go to the caller (label "Form1.AddCommands").
  void AddCommands();
  void greeting();
  void helpme();
  void agentselect();
  void reloadkl();
  void Centerme();
  bool StartDirectSR();
  void Refresh();
  // The quit sequence ("x", EXIT, the "exit" command): sliders stored,
  // Quitting set, character unloaded, every window closed.
  void quitProgram();
  // Stores DVOLUME, DPITCH, DSPEED from the three sliders. A failure is
  // reported (Errors.txt) and the caller goes on.
  void saveSliders();
  // The speech-tag prefix with the sliders' values and the tone.
  QString speechPrefix(const QString& tone = QStringLiteral("Normal")) const;
  // The volume, speed and pitch of the global speech options (the sliders).
  agent::SpeechSettings sliderSpeech() const;
  // Status rows.
  void showCommandMode();
  void showDictationMode();
  void showContinuousListening(bool on);
  // Continuous listening as the Control Panel's box says: off at once, or on
  // after a second's wait (nothing more when the window went meanwhile).
  void applyContinuousListening();

  // ---- actions that hide the character or stop listening ----
  // Each opens a window or starts a program; when that fails, everything is
  // put back and the user is told (HidingAction.h).
  // The lock window (LockWindow) with the character hidden.
  void voiceSecurity();
  // Dictation mode: the keep-alive and listening stop, the dictation window
  // opens hidden.
  void dictate();
  // Stores the sliders and starts the updater; kelmori quits only once the
  // updater has started.
  void checkForUpdates();

  // ---- character events (the host's signals) ----
  void onCommand(const agent::UserInput& UserInput);
  void onBalloonShown(const QString& CharacterID);
  void onBalloonHidden(const QString& CharacterID);
  void onRequestStarted(const agent::RequestPtr& Request);
  void onRequestCompleted(const agent::RequestPtr& Request);
  void onCharacterShown(const QString& CharacterID, agent::VisibilityCause Cause);
  void onCharacterDoubleClicked(const QString& CharacterID, int Button, int Shift, int x, int y);
  void onCharacterDragged(const QString& CharacterID, int Button, int Shift, int x, int y);
  void onIdleStarted(const QString& CharacterID);
  void onListenDecided(const QString& CharacterID);

  // ---- timers ----
  // mailTimer: one mail check (services().mailCheck), not behind the lock.
  void checkMail();
  // keepAliveTimer: listening switched on again while continuous listening
  // is on.
  void keepListeningAlive();
  // idleChatterTimer: a random action of the character while nothing is said.
  void chatWhenIdle();

  // ---- controls' events ----
  void taskItemClicked(const QString& key);
  void loadDefaults();  // the speech options back to their defaults
  void sayText();       // says the text box's text in the chosen tone
  void testVoice();     // says a sample sentence
  void showNextTip();   // another random tip
  void openMicrophoneWizard();
  void openCommandTraining();
  void openDictationTraining();
  void minimizeWindow();
  void quitClicked();  // "x": quitProgram()
  void hideWindow();   // "h" and Escape
  void hoverLink(int which);  // 11, 12, 13: the links "Label11" to "Label13"; 0 for the window itself

  // ---- seams ----
  using HostFactory = std::function<std::shared_ptr<agent::Host>()>;
  static void setHostFactory(HostFactory factory);
  // What other parts of the program plug in. Each is optional: unset, the
  // step does nothing (or, for deleteRecord, the record is deleted from the
  // command store directly).
  struct Services {
    // The command dispatcher: receives every Command event.
    std::function<void(MainWindow&, const agent::UserInput&)> dispatch;
    // One mail check (checkmailnow): at start when asked, and on mailTimer.
    std::function<void(MainWindow&)> mailCheck;
    // AnimationsAndTour.redolist, AnimationsAndTour.tutorshow, readfileoutloud.
    std::function<void()> redolist;
    std::function<void()> tutorshow;
    std::function<void()> readfileoutloud;
    // The owning editor's delete procedure for the duplicate repair
    // (AutoDeletePending and AutoDeleteIndex are set before the call).
    std::function<void(const QString& editorWindow, const QString& procedure)> deleteRecord;
    // Every value given to the splash window's progress bar.
    std::function<void(int)> progressObserver;
  };
  static Services& services();
  // The web site's scheme and host for the task pane's pages.
  static QString webSite();
  // Sets the splash window's progress (loading it hidden when needed).
  static void setProgress(int value);
  static int progress();
  // Opens the Control Panel: when "sysklpassenabled" is "1" its password is
  // asked first (masked) and a wrong answer or Cancel opens nothing.
  static void openControlPanel();
  // True while the character says something (a reply, a text read aloud, a
  // mail announcement): idle chatter waits then.
  bool characterSpeaking() const { return speaking_ > 0; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void buildControls();
  void buildTaskPane();
  void connectHost();
  void loadSteps();
  void loadSettings(StartupValues& v);
  // The start-up failure handler: the error number decides the outcome.
  void startupFailure(std::exception_ptr error);
  void factoryRestore();
  void openWebPage(const QString& path);
  void taskControl();
  void taskExit();
  void taskListen();
  void taskCartoons();
  void sayWithTone(const QString& text);
  void unload();

  std::shared_ptr<agent::Host> host_;
  int speaking_ = 0;
  std::shared_ptr<const commands::CommandTables> tables_;
  bool loading_ = false;
  bool unloading_ = false;
  friend class AddCommandsTarget;
};

// The main window when it is loaded, else null. Look it up again after
// every yield.
MainWindow* mainWindow();
// Provides "Form1" (and the other windows of this folder) to the form
// registry. Call before the registry is filled.
void provideCharacterForms();

}  // namespace character
