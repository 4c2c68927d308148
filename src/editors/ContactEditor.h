#pragma once
// ContactEditor "Change DataBase Entry": changes or deletes one contact of the
// address book. Registration turns a contact into three hidden voice
// commands (call, mail, show) named after it, so a change reaches the
// character through the re-registration that ends Apply.
#include <QLineEdit>

#include "editors/RecordEditor.h"

namespace editors {

class ContactEditor : public RecordEditor {
  Q_OBJECT
 public:
  explicit ContactEditor(QWidget* parent = nullptr);
  QLineEdit* nameBox = nullptr;          // "*Name" (object name "text15")
  QLineEdit* address1Box = nullptr;      // "Address 1" ("DBAdd1")
  QLineEdit* address2Box = nullptr;      // "Address 2" ("DBAdd2")
  QLineEdit* cityBox = nullptr;          // "City" ("DBCity")
  QLineEdit* stateBox = nullptr;         // "ST" ("Text22")
  QLineEdit* postalCodeBox = nullptr;    // "Postal Code" ("DBPost")
  QLineEdit* phoneBox = nullptr;         // "Phone Number" ("text14")
  QLineEdit* emailBox = nullptr;         // "E-Mail Address" ("DBEMail")
  QLineEdit* voiceCommandBox = nullptr;  // "Voice Command " ("Text16")
  platform::TaskPane* taskPane = nullptr;  // "vbalExplorerBarCtl8"
};

}  // namespace editors
