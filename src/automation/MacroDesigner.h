#pragma once
// MacroDesigner "Kelmora - Advanced Macro Designer": the user builds a new macro
// command from the stored programs, web sites, keystroke commands and mouse
// scripts and a row of fixed steps (hold, speak, animation, read aloud,
// mouse clicks), test-runs it and saves it under a name and a voice phrase.
// Opened from the macro list's "Design New Macro".
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "automation/ClickList.h"
#include "automation/MacroCheck.h"
#include "controls/XpButton.h"

namespace automation {

class MacroDesigner : public QWidget {
  Q_OBJECT
 public:
  explicit MacroDesigner(QWidget* parent = nullptr);

  // The controls; the object names (which language files and the test
  // scripts use) in quotes.
  // The source lists: row i is record i + 1 of its kind.
  ClickList* programList = nullptr;                    // "List1"
  ClickList* webSiteList = nullptr;                    // "List2"
  ClickList* keystrokeList = nullptr;                  // "List3": keystroke commands
  ClickList* mouseScriptList = nullptr;                // "List4"
  QLineEdit* macroNameBox = nullptr;                   // "Text1": the macro's name
  QLineEdit* voicePhraseBox = nullptr;                 // "Text2": its voice phrase
  QLineEdit* scriptBox = nullptr;                      // "Text3": the script being built
  QLineEdit* holdSecondsBox = nullptr;                 // "Text4": hold seconds ("25")
  QLineEdit* speechBox = nullptr;                      // "Text5": what to say
  QComboBox* animationBox = nullptr;                   // "ActAgentctCom"
  controls::XpButton* holdButton = nullptr;                // "XpBs1", "Hold"
  controls::XpButton* actionButton = nullptr;              // "XpBs2", "Action"
  controls::XpButton* speakButton = nullptr;               // "XpBs3", "Speak"
  controls::XpButton* testRunButton = nullptr;             // "XpBs4", "Test Run"
  controls::XpButton* saveButton = nullptr;                // "XpBs5", "Save Macro"
  controls::XpButton* cancelButton = nullptr;              // "XpBs6", "Cancel"
  controls::XpButton* clearButton = nullptr;               // "XpBs7", "Clear Results"
  controls::XpButton* readButton = nullptr;                // "XpBs8", "Read (Highlighted Text Only)"
  controls::XpButton* helpButton = nullptr;                // "XpBs9", "?"
  controls::XpButton* rightClickButton = nullptr;          // "XpBs10", "Right Click"
  controls::XpButton* leftClickButton = nullptr;           // "XpBs11", "Left Click"
  controls::XpButton* doubleClickButton = nullptr;         // "XpBs12", "Double Click"

  // The load: fills the four source lists and the animation names. Errors
  // go to the opener.
  void fillLists();

  // The handlers: each add...Step appends one step to the script; a list
  // step is the clicked row's record.
  void addProgramStep();
  void addWebSiteStep();
  void addKeystrokeStep();
  void addMouseScriptStep();
  void addHoldStep();
  void addAnimationStep();
  void addSpeakStep();
  // Runs the script as it stands.
  void testRun();
  // Checks the script and stores the macro under its name and phrase.
  void saveMacro();
  void cancel();
  void clearScript();
  void addReadStep();
  // Opens the macro quick reference.
  void showHelp();
  void addRightClickStep();
  void addLeftClickStep();
  void addDoubleClickStep();

 private:
  // Appends one step to the script; a text that cannot be one step (it holds
  // "#" or a line break) is refused with a message and nothing is appended.
  void appendStep(const QString& handler, QChar op, const QString& argument = {});
  void appendListStep(const QString& handler, QChar op, ClickList* list);
  controls::XpButton* button(const QString& name, const QString& caption);
  // Speaks a refusal or thanks without the speech-tag prefix, the
  // character shown first.
  void tell(const QString& text);
};

}  // namespace automation
