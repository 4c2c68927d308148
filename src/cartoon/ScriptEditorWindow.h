#pragma once
// Zantor's main window: the script editor. The cartoon script lives in its
// three step lists; the user picks a character (or the Director) and one of
// its events or animations, answers the prompt of Pause, MoveToPoint and
// SPEAK, and adds the step; reads a character's screen position (Show, or
// dragging the character) and inserts a move step; removes a step with DEL.
// Also the File menu (New, Open, Save, Exit), Play and Stop, the about box,
// the tutor, and the playback of a script by Peedy, Merlin and Genie.
//
// Playback runs on the user-interface thread: each character step is handed
// to the character and the window handles events until the character's
// bookmark (or the end of its speech) comes back, so Stop, New, Open and the
// characters' events all run inside a playback. Every wait has a limit, and
// the step lists are read afresh at every step.
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "agent/Host.h"
#include "cartoon/ScriptFile.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace cartoon {

class AboutWindow;

// The program's title, on its message boxes.
inline const QString kZantorTitle = QStringLiteral("Zantora");

class ScriptEditorWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit ScriptEditorWindow(agent::Host& host, QWidget* parent = nullptr);
  ~ScriptEditorWindow() override;

  // --- Controls (each with its given object name, kept as data: "...") ---
  QMenu* fileMenu = nullptr;            // "ScriptMNU": "&File"
  QAction* newScriptAction = nullptr;   // "NewMNU": "Start a &New Script"
  QAction* openScriptAction = nullptr;  // "OpenMNU": "&Open a Saved Script"
  QAction* saveScriptAction = nullptr;  // "SaveMNU": "&Save this Script"
  QAction* exitAction = nullptr;        // "ExitMNU": "&Exit"
  QAction* aboutAction = nullptr;       // "about": "&About"
  QAction* tutorAction = nullptr;       // "tutor": "&Tutor"
  QFrame* separator = nullptr;          // "Frame1"
  QLabel* characterLabel = nullptr;     // "Label1": "Select Character"
  QComboBox* characterBox = nullptr;    // "Combo1": Genie, Merlin, Peedy, Director
  QLabel* characterPicture = nullptr;   // "Image1": the chosen character's picture
  QLabel* actionLabel = nullptr;        // "Label2": "Select Action"
  QComboBox* actionBox = nullptr;       // "Combo2": the chosen character's events and animations
  QPushButton* addButton = nullptr;     // "Command1": "Add"
  QLabel* deleteHint = nullptr;         // "Label6": the DEL hint
  QLabel* characterHeading = nullptr;   // "Label3": " Character"
  QLabel* eventHeading = nullptr;       // "Label4": " Event"
  QLabel* actionHeading = nullptr;      // "Label5": " Action"
  QListWidget* CharList = nullptr;
  QListWidget* EventList = nullptr;
  QListWidget* ActionList = nullptr;
  QPushButton* playButton = nullptr;  // "Command2": "Play"
  QPushButton* stopButton = nullptr;  // "Command3": "Stop"
  QPushButton* newButton = nullptr;   // "Command4": "New"
  // Left and top of Genie (0, 1), Merlin (2, 3) and Peedy (4, 5): the boxes
  // "CharPosn(0)" to "CharPosn(5)".
  std::array<QLineEdit*, 6> positionBoxes{};
  // Show and Insert Move Action of each position panel.
  QPushButton* showGenieButton = nullptr;         // "Command5"
  QPushButton* insertGenieMoveButton = nullptr;   // "Command6"
  QPushButton* insertMerlinMoveButton = nullptr;  // "Command7"
  QPushButton* showMerlinButton = nullptr;        // "Command8"
  QPushButton* insertPeedyMoveButton = nullptr;   // "Command9"
  QPushButton* showPeedyButton = nullptr;         // "Command10"
  // The entries actionBox offers for Genie, Merlin and Peedy, and the pictures
  // characterPicture shows for each choice (never shown themselves).
  QStringList genieEntries, merlinEntries, peedyEntries;
  QPixmap GeniePic, MerlinPic, PeedyPic, DirectorPic;
  // The pending entry: the last prompt's answer ("" at start, after a
  // cancelled or empty answer and after New).
  QString pendingEntry;

  // --- The characters and the playback's flags ---
  agent::CharacterPtr PeedyChar;   // "Character"
  agent::CharacterPtr MerlinChar;  // "Character2"
  agent::CharacterPtr GenieChar;   // "Character3"
  bool BookmarkHit = false;
  bool SpeechDone = false;
  bool StopRequested = false;
  // The command line (the script to play), for playCommandLineScript.
  QString commandLineScript;

  // The longest a step waits for its character's bookmark, and for the end of
  // a speech (plus speechWaitPerCharMs for every character of its text). A
  // speech ends by the speaker's own events only.
  int bookmarkWaitMs = 60000;
  int speechWaitMs = 60000;
  int speechWaitPerCharMs = 150;
  // The longest one director step pauses (a script cannot hold the player
  // for days).
  double longestPauseSeconds = 3600;

  // Loads Peedy, Merlin and Genie from the characters folder (their files
  // found whatever the case of their names). Throws agent::AgentError.
  void loadCharacters(const QString& charactersFolder);

  // The script in the lists, and a new one into them.
  Script script() const;
  void setScript(const Script& script);
  int stepCount() const;

  // --- Handlers ---
  void playScript();      // Play
  void stop();            // Stop
  void startNewScript();  // New (the button and the File menu)
  void openScript();
  void saveScript();
  void exitProgram();
  void characterChosen();  // a pick in characterBox
  void actionChosen();     // a pick in actionBox
  void addChosenStep();    // Add
  // A click in one of the step lists: the other two follow its row.
  void stepListClicked(QListWidget* list);
  // A key pressed in one of the step lists: DEL removes the step.
  void stepListKeyPressed(QListWidget* list, int keyCode);
  void showGenie();         // Show Genie
  void showMerlin();        // Show Merlin
  void showPeedy();         // Show Peedy
  void insertGenieMove();   // Insert Move Action (Genie)
  void insertMerlinMove();  // Insert Move Action (Merlin)
  void insertPeedyMove();   // Insert Move Action (Peedy)
  void showAbout();
  void playTutor();
  // The about box while it is open, else null.
  AboutWindow* aboutBox() const;

  // Player mode: loads the script named by commandLineScript and plays it.
  // 0 when it was played to its end; otherwise the error was shown and the
  // program's exit code is returned.
  int playCommandLineScript();

  // The step at the current row.
  void DirectorAction();
  void GenieAction();
  void MerlinAction();
  void PeedyAction();

  // Returns after the given seconds (fractions allowed), handling events;
  // ends early when a stop is requested during a playback.
  void Pause(double seconds);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Mode { Editor, Player };
  void buildWindow();
  void buildEditor(QWidget* client);
  void paintCharacterPictures(const QString& charactersFolder);
  void appendStep(const QString& character, const QString& event, const QString& action);
  void showCharacter(int panel);
  void insertMoveAction(int panel);
  agent::CharacterPtr panelCharacter(int panel) const;
  void runTutor();
  void connectHost();
  void playSteps(Mode mode);
  void characterAction(const agent::CharacterPtr& c);
  void waitFor(const bool& flag, int limitMs);
  // Waits for the end of a speech of c (or a stop, or the limit).
  void waitForSpeech(const agent::CharacterPtr& c, const agent::RequestPtr& speech, qint64 limitMs);
  void pumpUntil(const std::function<bool()>& done, qint64 limitMs);
  void showStepLists(bool on);
  void newScript();
  void positionToBoxes(const QString& characterId);
  // Runs a handler: nothing it throws leaves it; a failure is shown.
  void guard(const char* what, const std::function<void()>& body);

  agent::Host& host_;
  int currentRow_ = -1;
  bool singleByte_ = false;
  int playing_ = 0;
  bool syncingRows_ = false;
  QPointer<AboutWindow> aboutBox_;
};

// The x and y of a "MoveToPoint" action ("100, 40"): two whole numbers
// (16-bit) separated by a comma, blanks around them ignored. Nothing when the
// text is not that.
std::optional<std::pair<int, int>> parsePoint(const QString& action);

// The seconds of a "Pause" action: the number at its start (blanks skipped,
// digits with at most one decimal point); 0 when there is none.
double pauseSeconds(const QString& action);

// The file of a character in the folder, whatever the case of its name; the
// name as given when there is none.
QString findCharacterFile(const QString& folder, const QString& fileName);

}  // namespace cartoon
