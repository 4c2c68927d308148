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
  QLineEdit* text15 = nullptr;   // "*Name"
  QLineEdit* DBAdd1 = nullptr;   // "Address 1"
  QLineEdit* DBAdd2 = nullptr;   // "Address 2"
  QLineEdit* DBCity = nullptr;   // "City"
  QLineEdit* Text22 = nullptr;   // "ST"
  QLineEdit* DBPost = nullptr;   // "Postal Code"
  QLineEdit* text14 = nullptr;   // "Phone Number"
  QLineEdit* DBEMail = nullptr;  // "E-Mail Address"
  QLineEdit* Text16 = nullptr;   // "Voice Command "
  platform::TaskPane* vbalExplorerBarCtl8 = nullptr;
};

}  // namespace editors
