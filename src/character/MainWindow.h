#pragma once
// MainWindow: the main window, home of the running program. It owns the one
// character ("character", held in AgentCharacter) on the character host
// Agent1, the task pane, the speech options, the status icons and the mail,
// listening keep-alive and idle-chatter timers.
//
// Its load (Form_Load) is the second half of start-up: settings with their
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
// on Timer1, the animation lists, the tutor, reading a file aloud, the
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

class DirectSR;
struct StartupValues;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // host: the character host; null takes the one setHostFactory() gives, or
  // the real host.
  explicit MainWindow(std::shared_ptr<agent::Host> host = {}, QWidget* parent = nullptr);
  ~MainWindow() override;

  // ---- the character ----
  // The character host (MainWindow.Agent1). Owned by the window.
  agent::Host* Agent1 = nullptr;
  // The loaded character "character" (null before the load and after the
  // character is unloaded).
  agent::CharacterPtr AgentCharacter;
  // The hidden command-recognition control (MainWindow.DirectSR1).
  DirectSR* DirectSR1 = nullptr;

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
  QTimer* Timer1 = nullptr;  // mail check, 65530 ms
  QTimer* Timer2 = nullptr;  // continuous-listening keep-alive, 7000 ms design
  QTimer* Timer3 = nullptr;  // idle chatter, 60000 ms

  QSlider* Slider1 = nullptr;  // volume 1..65535
  QSlider* Slider2 = nullptr;  // pitch 50..400
  QSlider* Slider3 = nullptr;  // speed 50..250
  QComboBox* Combo1 = nullptr;  // tone: Normal, Monotone, Whisper
  QPlainTextEdit* Text1 = nullptr;  // text to say; reading aloud's buffer
  QLineEdit* Text3 = nullptr;       // hidden: AppLocation
  QLineEdit* Text2 = nullptr;       // hidden: the joke scene SecretScenesWindow plays (empty)

  controls::ChameleonButton* chameleonButton1 = nullptr;  // "Load Defaults"
  controls::ChameleonButton* chameleonButton2 = nullptr;  // "Say It"
  controls::ChameleonButton* chameleonButton3 = nullptr;  // "Test Voice"
  controls::ChameleonButton* chameleonButton4 = nullptr;  // tip panel "Next"

  // Status icons: command mode off/on, continuous listening off/on,
  // dictation off/on.
  QLabel* Image3 = nullptr;
  QLabel* Image4 = nullptr;
  QLabel* Image5 = nullptr;
  QLabel* Image6 = nullptr;
  QLabel* Image7 = nullptr;
  QLabel* Image8 = nullptr;

  QLabel* Label1 = nullptr;   // the line under the status icons
  QLabel* Label11 = nullptr;  // "Microphone Adjustment Wizard"
  QLabel* Label12 = nullptr;  // "Voice Command Training Wizard"
  QLabel* Label13 = nullptr;  // "Dictation Training Wizard"
  QLabel* Label15 = nullptr;  // "_"
  QLabel* Label16 = nullptr;  // "x"
  QLabel* Label18 = nullptr;  // "h"
  QLabel* LabelTip = nullptr;

  platform::TaskPane* vbalExplorerBarCtl1 = nullptr;
  // The image lists every task pane of the program uses.
  std::shared_ptr<platform::ImageList> ilsIcons;
  std::shared_ptr<platform::ImageList> ilsTitleIcons;
  // Hidden picture box: the watermark of the first task-pane bar.
  QLabel* picRes = nullptr;

  // ---- public procedures ----
  // The load (first start and character reload). Handles its own errors.
  void Form_Load();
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

  // ---- character events ----
  void Agent1_Command(const agent::UserInput& UserInput);
  void Agent1_BalloonShow(const QString& CharacterID);
  void Agent1_BalloonHide(const QString& CharacterID);
  void Agent1_RequestStart(const agent::RequestPtr& Request);
  void Agent1_RequestComplete(const agent::RequestPtr& Request);
  void Agent1_Show(const QString& CharacterID, agent::VisibilityCause Cause);
  void Agent1_DblClick(const QString& CharacterID, int Button, int Shift, int x, int y);
  void Agent1_DragComplete(const QString& CharacterID, int Button, int Shift, int x, int y);
  void Agent1_IdleStart(const QString& CharacterID);
  void Agent1_ListenDecided(const QString& CharacterID);

  // ---- timers ----
  void Timer1_Timer();
  void Timer2_Timer();
  void Timer3_Timer();

  // ---- controls' events ----
  void vbalExplorerBarCtl1_ItemClick(const QString& key);
  void chameleonButton1_Click();
  void chameleonButton2_Click();
  void chameleonButton3_Click();
  void chameleonButton4_Click();
  void Label11_Click();
  void Label12_Click();
  void Label13_Click();
  void Label15_Click();
  void Label16_Click();
  void Label18_Click();
  void hoverLink(int which);  // 11, 12, 13; 0 for the window itself

  // ---- seams ----
  using HostFactory = std::function<std::shared_ptr<agent::Host>()>;
  static void setHostFactory(HostFactory factory);
  // What other parts of the program plug in. Each is optional: unset, the
  // step does nothing (or, for deleteRecord, the record is deleted from the
  // command store directly).
  struct Services {
    // The command dispatcher: receives every Command event.
    std::function<void(MainWindow&, const agent::UserInput&)> dispatch;
    // One mail check (checkmailnow): at start when asked, and on Timer1.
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
  void Form_Unload();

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
