#pragma once
// ProgramEditor "Program / File Properties": changes or deletes one stored program
// (a program, document or file that a voice command starts). Opened by a
// double click in the Control Panel's programs list.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "editors/RecordEditor.h"

namespace editors {

class ProgramEditor : public RecordEditor {
  Q_OBJECT
 public:
  explicit ProgramEditor(QWidget* parent = nullptr);
  QLineEdit* Text1 = nullptr;  // "Program Name:"
  QLineEdit* Text2 = nullptr;  // "Command Line:"
  QLineEdit* Text3 = nullptr;  // "Voice Command:"
  QRadioButton* Option1 = nullptr;  // "Listed on Agent Right Click Menu."
  QPushButton* Command1 = nullptr;  // "...": browse for the file
  platform::TaskPane* vbalExplorerBarCtl9 = nullptr;

  // Browse: the chosen file's full path goes into the command line box.
  void Command1_Click();
};

}  // namespace editors
