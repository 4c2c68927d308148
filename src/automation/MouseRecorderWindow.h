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

  QLabel* Label2 = nullptr;  // "(X,Y)": the pointer
  QLabel* Label3 = nullptr;  // "00:00:00": the step counter
  QPushButton* strrec = nullptr;    // "Start Rec"
  QPushButton* Command2 = nullptr;  // "Stop Rec"
  QPushButton* Command3 = nullptr;  // "Replay"
  QPushButton* Command4 = nullptr;  // "Exit"
  QLabel* Label5 = nullptr;         // "Cursor click...": the last click seen or replayed
  QGroupBox* Frame1 = nullptr;      // "Attach Voice Command to Recorded Script? "
  QLabel* Label1 = nullptr;         // "Mouse Script Name"
  QLineEdit* Text1 = nullptr;       // the command's name
  QLabel* Label6 = nullptr;         // "Enter A Voice Command To  Launch This Script"
  QLineEdit* Text2 = nullptr;       // the voice phrase
  controls::ChameleonButton* cmd1 = nullptr;  // "&Save"
  controls::ChameleonButton* cmd2 = nullptr;  // "&Cancel"
  // Below the window's first size, in view when the user enlarges it.
  QLabel* Label4 = nullptr;          // "Cursor file name:"
  QLineEdit* txtOpenFile = nullptr;  // the recording Play plays and Save binds (hidden)
  QPushButton* cmdBrowse = nullptr;  // "..."
  QPushButton* cmdPlay = nullptr;    // "Play >"
  QWidget* Shape1 = nullptr;
  QTimer* Timer1 = nullptr;  // the sampler, 10 ms
  QTimer* Timer2 = nullptr;  // the player, 10 ms

  // The file last saved by Stop Rec or stoprec; Replay plays it.
  QString recfile;

  void Form_Load();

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
  void strrec_Click();
  void Timer1_Timer();
  void Command2_Click();
  void cmdPlay_Click();
  void Command3_Click();
  void Timer2_Timer();
  void cmdBrowse_Click();
  void txtOpenFile_Change();
  void cmd1_Click();
  void cmd2_Click();
  void Command4_Click();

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
