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

  // --- Controls (objectName = member name) ---
  QMenu* ScriptMNU = nullptr;  // "&File"
  QAction* NewMNU = nullptr;   // "Start a &New Script"
  QAction* OpenMNU = nullptr;  // "&Open a Saved Script"
  QAction* SaveMNU = nullptr;  // "&Save this Script"
  QAction* ExitMNU = nullptr;  // "&Exit"
  QAction* about = nullptr;    // "&About"
  QAction* tutor = nullptr;    // "&Tutor"
  QFrame* Frame1 = nullptr;
  QLabel* Label1 = nullptr;      // "Select Character"
  QComboBox* Combo1 = nullptr;   // Genie, Merlin, Peedy, Director
  QLabel* Image1 = nullptr;      // the chosen character's picture
  QLabel* Label2 = nullptr;      // "Select Action"
  QComboBox* Combo2 = nullptr;   // the chosen character's events and animations
  QPushButton* Command1 = nullptr;  // "Add"
  QLabel* Label6 = nullptr;      // the DEL hint
  QLabel* Label3 = nullptr;    // " Character"
  QLabel* Label4 = nullptr;    // " Event"
  QLabel* Label5 = nullptr;    // " Action"
  QListWidget* CharList = nullptr;
  QListWidget* EventList = nullptr;
  QListWidget* ActionList = nullptr;
  QPushButton* Command2 = nullptr;  // "Play"
  QPushButton* Command3 = nullptr;  // "Stop"
  QPushButton* Command4 = nullptr;  // "New"
  // Left and top of Genie (0, 1), Merlin (2, 3) and Peedy (4, 5).
  std::array<QLineEdit*, 6> CharPosn{};
  // Show Genie, Insert (Genie), Insert (Merlin), Show Merlin, Insert (Peedy),
  // Show Peedy.
  QPushButton* Command5 = nullptr;
  QPushButton* Command6 = nullptr;
  QPushButton* Command7 = nullptr;
  QPushButton* Command8 = nullptr;
  QPushButton* Command9 = nullptr;
  QPushButton* Command10 = nullptr;
  // The entries Combo2 offers for Genie, Merlin and Peedy, and the pictures
  // Image1 shows for each choice (never shown themselves).
  QStringList List1, List2, List3;
  QPixmap GeniePic, MerlinPic, PeedyPic, DirectorPic;
  // The pending entry: the last prompt's answer ("" at start, after a
  // cancelled or empty answer and after New).
  QString Command1Tag;

  // --- The characters and the playback's flags ---
  agent::CharacterPtr PeedyChar;   // "Character"
  agent::CharacterPtr MerlinChar;  // "Character2"
  agent::CharacterPtr GenieChar;   // "Character3"
  bool BookmarkHit = false;
  bool SpeechDone = false;
  bool StopRequested = false;
  // The command line, for playit.
  QString commandstringFN;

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
  void Command2_Click();  // Play
  void Command3_Click();  // Stop
  void Command4_Click();  // New
  void NewMNU_Click();
  void OpenMNU_Click();
  void SaveMNU_Click();
  void ExitMNU_Click();
  void Combo1_Click();
  void Combo2_Click();
  void Command1_Click();  // Add
  // A click in one of the step lists: the other two follow its row.
  void List_Click(QListWidget* list);
  // A key pressed in one of the step lists: DEL removes the step.
  void List_KeyDown(QListWidget* list, int keyCode);
  void Command5_Click();   // Show Genie
  void Command8_Click();   // Show Merlin
  void Command10_Click();  // Show Peedy
  void Command6_Click();   // Insert Move Action (Genie)
  void Command7_Click();   // Insert Move Action (Merlin)
  void Command9_Click();   // Insert Move Action (Peedy)
  void about_Click();
  void tutor_Click();
  // The about box while it is open, else null.
  AboutWindow* aboutBox() const;

  // Player mode: loads the script named by commandstringFN and plays it.
  // 0 when it was played to its end; otherwise the error was shown and the
  // program's exit code is returned.
  int playit();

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
