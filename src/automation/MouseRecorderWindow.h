#pragma once
// MouseRecorderWindow "Mouse Recording Wizard": records what the user does with the
// mouse (the pointer every 10 ms and the buttons seen down), saves it as a
// mouse recording file, replays recordings, and turns the last saved one
// into a voice command (a "Mouse Scripts" record). Its three public
// procedures are also the program's voice-driven recorder and its mouse
// player: "startmouse" → startrec, "stopmouse" → stoprec, a mouse-script
// command or a macro's "m" step → playmouse (the window hidden).
//
// The recording and the replay live in automation::mouseSession(), not in
// the window: closing the window stops its timers (and so the sampling or
// the replay) but keeps what was recorded.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace controls {
class ChameleonButton;
}

namespace automation {

class MouseRecorderWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MouseRecorderWindow(QWidget* parent = nullptr);
  ~MouseRecorderWindow() override;

  // The controls; the object names (which language files use) in quotes.
  QLabel* pointerLabel = nullptr;                     // "Label2", "(X,Y)": the pointer
  QLabel* stepCounter = nullptr;                      // "Label3", "00:00:00"
  QPushButton* recordButton = nullptr;                // "strrec", "Start Rec"
  QPushButton* stopButton = nullptr;                  // "Command2", "Stop Rec"
  QPushButton* replayButton = nullptr;                // "Command3", "Replay"
  QPushButton* exitButton = nullptr;                  // "Command4", "Exit"
  QLabel* lastClickLabel = nullptr;                   // "Label5": the last click seen or replayed
  QGroupBox* attachFrame = nullptr;                   // "Frame1", "Attach Voice Command to Recorded Script? "
  QLabel* scriptNameLabel = nullptr;                  // "Label1", "Mouse Script Name"
  QLineEdit* scriptNameBox = nullptr;                 // "Text1": the command's name
  QLabel* voicePhraseLabel = nullptr;                 // "Label6"
  QLineEdit* voicePhraseBox = nullptr;                // "Text2": the voice phrase
  controls::ChameleonButton* saveButton = nullptr;    // "cmd1", "&Save"
  controls::ChameleonButton* cancelButton = nullptr;  // "cmd2", "&Cancel"
  // Below the window's first size, in view when the user enlarges it.
  QLabel* fileNameLabel = nullptr;   // "Label4", "Cursor file name:"
  QLineEdit* fileNameBox = nullptr;  // "txtOpenFile": the recording Play plays and Save binds (hidden)
  QPushButton* browseButton = nullptr;  // "cmdBrowse", "..."
  QPushButton* playButton = nullptr;    // "cmdPlay", "Play >"
  QWidget* fileRowShade = nullptr;      // "Shape1"
  QTimer* samplerTimer = nullptr;       // "Timer1": the sampler, 10 ms
  QTimer* playerTimer = nullptr;        // "Timer2": the player, 10 ms

  // The file last saved by Stop Rec or stoprec; Replay plays it.
  QString lastSavedRecording;

  void load();

  // Starts a recording (the window is not shown by it).
  void startrec();
  // Stops the recording and asks where to save it; once saved, shows the
  // window and has the character ask for a name and a voice command.
  void stoprec();
  // Replays a recording file on the player's timer and returns at once. A
  // file that cannot be read or is damaged is refused with a message box
  // naming the file and what is wrong; nothing is replayed then.
  void playmouse(const QString& themfile);

  // The event handlers.
  // Start Rec: starts a recording.
  void recordClicked();
  // The sampler's tick: one sample of the pointer and its buttons.
  void sampleMouse();
  // Stop Rec: stops the recording and asks where to save it.
  void stopClicked();
  // Play: replays the file of the file row.
  void playClicked();
  // Replay: replays the file last saved.
  void replayClicked();
  // The player's tick: one step of the replay.
  void replayNextStep();
  // "...": chooses the file of the file row.
  void browseClicked();
  void fileNameChanged();
  // Save: stores the voice command for the recording of the file row.
  void saveVoiceCommand();
  void cancelClicked();
  void exitClicked();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  void startRecording();
  // Stops the sampler and saves; true when a file was saved.
  bool stopAndSave();
  // Reads the file and starts the player; false (after telling the user)
  // when the file cannot be replayed.
  bool startReplay(const QString& path);
  void setFrameEnabled(bool on);
};

// The messages the recorder shows.
QString noRecordingFileMessage(const QString& path);
QString replaceRecordingQuestion(const QString& path);

}  // namespace automation
