#pragma once
// The contact record window "Database entry Found!!": one contact of the
// address book shown read-only (every box disabled), opened by the "SW"
// contact command.
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace commands {

class ContactWindow : public QWidget {
 public:
  ContactWindow();

  QLineEdit* nameBox;          // object name "text15"
  QLineEdit* address1Box;      // "DBAdd1"
  QLineEdit* address2Box;      // "DBAdd2"
  QLineEdit* cityBox;          // "DBCity"
  QLineEdit* stateBox;         // "Text22"
  QLineEdit* postalCodeBox;    // "DBPost"
  QLineEdit* phoneBox;         // "text14"
  QLineEdit* emailBox;         // "DBEMail"
  QLineEdit* voiceCommandBox;  // "Text16"
  QLabel* emailHintLabel;      // "Label1": how to send this person e-mail
  QLabel* callHintLabel;       // "Label2": how to call this person

 private:
  void load();
};

}  // namespace commands
