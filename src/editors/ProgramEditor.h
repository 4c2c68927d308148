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
  QLineEdit* programNameBox = nullptr;  // "Program Name:" (object name "Text1")
  QLineEdit* commandLineBox = nullptr;  // "Command Line:" ("Text2")
  QLineEdit* voiceCommandBox = nullptr;  // "Voice Command:" ("Text3")
  QRadioButton* onMenuOption = nullptr;  // "Listed on Agent Right Click Menu." ("Option1")
  QPushButton* browseButton = nullptr;  // "...": browse for the file ("Command1")
  platform::TaskPane* taskPane = nullptr;  // "vbalExplorerBarCtl9"

  // Browse: the chosen file's full path goes into the command line box.
  void browseForProgram();
};

}  // namespace editors
