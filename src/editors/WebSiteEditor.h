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
  QLineEdit* siteNameBox = nullptr;  // "Site Name:" (object name "Text1")
  QLineEdit* siteAddressBox = nullptr;  // "Site URL:" ("Text2")
  QLineEdit* voiceCommandBox = nullptr;  // "Voice Command:" ("Text3")
  platform::TaskPane* taskPane = nullptr;  // "vbalExplorerBarCtl10"
};

}  // namespace editors
