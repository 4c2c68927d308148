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

  QLineEdit* text15;   // name
  QLineEdit* DBAdd1;   // address
  QLineEdit* DBAdd2;   // address2
  QLineEdit* DBCity;   // city
  QLineEdit* Text22;   // state
  QLineEdit* DBPost;   // postcode
  QLineEdit* text14;   // phone
  QLineEdit* DBEMail;  // email
  QLineEdit* Text16;   // voice command
  QLabel* Label1;
  QLabel* Label2;

 private:
  void Form_Load();
};

}  // namespace commands
