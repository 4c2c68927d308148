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
#include "controls/XpBs.h"

namespace automation {

class MacroDesigner : public QWidget {
  Q_OBJECT
 public:
  explicit MacroDesigner(QWidget* parent = nullptr);

  // The source lists: row i is record i + 1 of its kind.
  ClickList* List1 = nullptr;  // programs
  ClickList* List2 = nullptr;  // web sites
  ClickList* List3 = nullptr;  // keystroke commands
  ClickList* List4 = nullptr;  // mouse scripts
  QLineEdit* Text1 = nullptr;  // the macro's name
  QLineEdit* Text2 = nullptr;  // its voice phrase
  QLineEdit* Text3 = nullptr;  // the script being built
  QLineEdit* Text4 = nullptr;  // hold seconds ("25")
  QLineEdit* Text5 = nullptr;  // what to say
  QComboBox* ActAgentctCom = nullptr;  // animation
  controls::XpBs* XpBs1 = nullptr;   // "Hold"
  controls::XpBs* XpBs2 = nullptr;   // "Action"
  controls::XpBs* XpBs3 = nullptr;   // "Speak"
  controls::XpBs* XpBs4 = nullptr;   // "Test Run"
  controls::XpBs* XpBs5 = nullptr;   // "Save Macro"
  controls::XpBs* XpBs6 = nullptr;   // "Cancel"
  controls::XpBs* XpBs7 = nullptr;   // "Clear Results"
  controls::XpBs* XpBs8 = nullptr;   // "Read (Highlighted Text Only)"
  controls::XpBs* XpBs9 = nullptr;   // help
  controls::XpBs* XpBs10 = nullptr;  // "Right Click"
  controls::XpBs* XpBs11 = nullptr;  // "Left Click"
  controls::XpBs* XpBs12 = nullptr;  // "Double Click"

  // The load: fills the four source lists and the animation names. Errors
  // go to the opener.
  void addthelistcom();

  void List1_Click();
  void List2_Click();
  void List3_Click();
  void List4_Click();
  void XpBs1_Click();
  void XpBs2_Click();
  void XpBs3_Click();
  void XpBs4_Click();
  void XpBs5_Click();
  void XpBs6_Click();
  void XpBs7_Click();
  void XpBs8_Click();
  void XpBs9_Click();
  void XpBs10_Click();
  void XpBs11_Click();
  void XpBs12_Click();

 private:
  // Appends one step to the script; a text that cannot be one step (it holds
  // "#" or a line break) is refused with a message and nothing is appended.
  void appendStep(const QString& handler, QChar op, const QString& argument = {});
  void appendListStep(const QString& handler, QChar op, ClickList* list);
  controls::XpBs* button(const QString& name, const QString& caption);
  // Speaks a refusal or thanks without the speech-tag prefix, the
  // character shown first.
  void tell(const QString& text);
};

}  // namespace automation
