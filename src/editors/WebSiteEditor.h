#pragma once
// WebSiteEditor "Modify Web Site Command": changes or deletes one stored web site (an
// address that a voice command opens). Opened by a double click in the
// Control Panel's web sites list. The address is stored exactly as typed.
#include <QLineEdit>

#include "editors/RecordEditor.h"

namespace editors {

class WebSiteEditor : public RecordEditor {
  Q_OBJECT
 public:
  explicit WebSiteEditor(QWidget* parent = nullptr);
  QLineEdit* Text1 = nullptr;  // "Site Name:"
  QLineEdit* Text2 = nullptr;  // "Site URL:"
  QLineEdit* Text3 = nullptr;  // "Voice Command:"
  platform::TaskPane* vbalExplorerBarCtl10 = nullptr;
};

}  // namespace editors
