#pragma once
// DictationWindow, "Dictation Control Window": dictation mode. The window is never
// shown; loading it (hidden, through the form registry's "frmMain") starts
// dictation mode and unloading it brings command mode back.
//
// While it is loaded, the character does not listen for commands; the
// dictation recogniser (DictationListener) hears everything the user says, and
// each phrase is either one of the user's dictation key commands (from
// "dictation.dat", sent as keys), a mode phrase ("control" and "stop
// dictation" leave, "dictation" resumes typing), a web search ("Search
// Internet for ..."), or text typed into the window that has the keyboard
// focus, exactly as heard.
//
// A load that cannot finish (a key file with a phrase and no key string, no
// recogniser) undoes itself and raises the error for the action that opened
// the window (character::runHidingAction tells the user and puts command
// mode back).
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QWidget>

namespace controls {
class ChameleonButton;
}

namespace character {

class DictationListener;

class DictationWindow : public QWidget {
  Q_OBJECT
 public:
  DictationWindow();
  ~DictationWindow() override;

  // Each widget keeps its object name (language files, tests), in quotes.
  controls::ChameleonButton* startButton = nullptr;  // "chameleonButton1": "Start Dictation"
  controls::ChameleonButton* stopButton = nullptr;   // "chameleonButton2": "Stop Dictation"
  QGroupBox* spacingGroup = nullptr;                 // "fraSpacing": "Spacing"
  QCheckBox* enableSpacingBox = nullptr;             // "chkEnableSpacing": "Enable", ticked
  QLabel* spacingExplanation = nullptr;              // "Label1": the spacing explanation
  QRadioButton* manualOption = nullptr;              // "optManual": invisible, unused
  QLabel* aboutLabel = nullptr;                      // "lblAbout": empty, unused
  QLineEdit* keyFileBox = nullptr;                   // "Text1": login name + "dictation.dat"
  QListWidget* phraseList = nullptr;                 // "List2": phrases
  QListWidget* keyStringList = nullptr;              // "List3": key strings, row for row

  // True while typing is on (after the load and after "dictation").
  bool TypingEnabled = false;
  DictationListener* recognizer = nullptr;

  // The recogniser heard a phrase: a key command, a mode phrase, a web
  // search or text to type.
  void phraseHeard(const QString& strRecognizedText);
  void startDictation();
  void stopDictation();
  // A row of phraseList chosen: the same row of keyStringList follows.
  void phraseSelected();

  // True while a dictation window runs its load: the character's Show
  // event that the load itself causes does not end dictation mode.
  static bool loading();

  // The web search address for words (the search site's "/search?q=" and
  // the words percent-encoded).
  static QString searchAddress(const QString& words);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void load();
  void readKeyFile();
  void unload();
  void endByPhrase();
  void recognitionFailed(const QString& reason);

  bool unloaded_ = false;
};

// Provides "frmMain" to the form registry.
void provideDictationForms();

}  // namespace character
