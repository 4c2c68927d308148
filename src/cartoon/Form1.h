#pragma once
// Zantor's main window: the cartoon script in its three step lists, the File
// menu (New, Open, Save, Exit), Play and Stop, the characters' position
// boxes, and the playback of a script by Peedy, Merlin and Genie.
//
// Playback runs on the user-interface thread: each character step is handed
// to the character and the window handles events until the character's
// bookmark (or the end of its speech) comes back, so Stop, New, Open and the
// characters' events all run inside a playback. Every wait has a limit, and
// the step lists are read afresh at every step.
#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "agent/Host.h"
#include "cartoon/ScriptFile.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace cartoon {

// The program's title, on its message boxes.
inline const QString kZantorTitle = QStringLiteral("Zantora");

class Form1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit Form1(agent::Host& host, QWidget* parent = nullptr);
  ~Form1() override;

  // --- Controls (objectName = member name) ---
  QMenu* ScriptMNU = nullptr;  // "&File"
  QAction* NewMNU = nullptr;   // "Start a &New Script"
  QAction* OpenMNU = nullptr;  // "&Open a Saved Script"
  QAction* SaveMNU = nullptr;  // "&Save this Script"
  QAction* ExitMNU = nullptr;  // "&Exit"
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
  // a speech (plus speechWaitPerCharMs for every character of its text).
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

 private:
  enum class Mode { Editor, Player };
  void buildWindow();
  void connectHost();
  void playSteps(Mode mode);
  void characterAction(const agent::CharacterPtr& c);
  void waitFor(const bool& flag, int limitMs);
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
