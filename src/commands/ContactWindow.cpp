// The read-only contact record window.
#include "commands/ContactWindow.h"

#include <QGridLayout>

#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/Utilities.h"
#include "platform/WindowKeys.h"

namespace commands {
namespace {
// Converts twips to pixels at 15 twips per pixel, which is 96 dots per inch: 4950 by 3930 becomes
// 330 by 262. The division drops any remainder.
constexpr int px(int twips) { return twips / 15; }

// Disabling the box is what makes the record read-only; setText from code still works. The parent
// window owns the box and deletes it.
QLineEdit* box(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setEnabled(false);
  return e;
}
}  // namespace

// The boxes are created in the initializer list, so every public pointer is valid as soon as the
// constructor ends and callers can fill them at once.
ContactWindow::ContactWindow()
    : nameBox(box(this, "text15")),
      address1Box(box(this, "DBAdd1")),
      address2Box(box(this, "DBAdd2")),
      cityBox(box(this, "DBCity")),
      stateBox(box(this, "Text22")),
      postalCodeBox(box(this, "DBPost")),
      phoneBox(box(this, "text14")),
      emailBox(box(this, "DBEMail")),
      voiceCommandBox(box(this, "Text16")),
      emailHintLabel(new QLabel(this)),
      callHintLabel(new QLabel(this)) {
  setObjectName(QStringLiteral("Form4"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  setWindowTitle(QStringLiteral("Database entry Found!!"));
  platform::closeOnEscape(this);
  setFixedSize(px(4950), px(3930));

  auto* grid = new QGridLayout(this);
  // Each box is named by its label.
  auto label = [&](const QString& text, QWidget* w) {
    auto* l = new QLabel(text, this);
    l->setBuddy(w);
    return l;
  };
  // The grid has four columns: the label takes the first and the box spans the other three. City
  // and state share row 3, so they are placed by hand.
  auto row = [&](int r, const QString& text, QWidget* w) {
    grid->addWidget(label(text, w), r, 0);
    grid->addWidget(w, r, 1, 1, 3);
  };
  row(0, QStringLiteral("*Name"), nameBox);
  row(1, QStringLiteral("Address 1"), address1Box);
  row(2, QStringLiteral("Address 2"), address2Box);
  grid->addWidget(label(QStringLiteral("City"), cityBox), 3, 0);
  grid->addWidget(cityBox, 3, 1);
  grid->addWidget(label(QStringLiteral("State"), stateBox), 3, 2);
  stateBox->setMaximumWidth(px(600));
  grid->addWidget(stateBox, 3, 3);
  row(4, QStringLiteral("Post Code"), postalCodeBox);
  row(5, QStringLiteral("Phone Number"), phoneBox);
  row(6, QStringLiteral("E-Mail Address"), emailBox);
  row(7, QStringLiteral("Voice Command "), voiceCommandBox);
  for (QLabel* l : {emailHintLabel, callHintLabel}) {
    QFont f = l->font();
    f.setBold(true);
    // Two points smaller than the default, but not below 6: 9 becomes 7, and 7 becomes 6. A font
    // sized in pixels reports -1 and also ends at 6.
    f.setPointSize(qMax(6, f.pointSize() - 2));
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: blue;"));
  }
  emailHintLabel->setObjectName(QStringLiteral("Label1"));
  callHintLabel->setObjectName(QStringLiteral("Label2"));
  grid->addWidget(emailHintLabel, 8, 0, 1, 4);
  grid->addWidget(callHintLabel, 9, 0, 1, 4);
  // Comes last because load works on the finished window: the language step is given all its
  // children, and both hint labels must exist.
  load();
}

void ContactWindow::load() {
  core::handled(QStringLiteral("Form4.Form_Load"), [this] {
    core::Language::Load_from_Lang_File(this);
    // The hints are set after the language file has been applied, so these English texts are what
    // remains in the two labels.
    emailHintLabel->setText(QStringLiteral("Say: Email (Voice Command) to send this person e-mail."));
    callHintLabel->setText(QStringLiteral("Say: Call  (Voice Command) to call this person."));
    core::Utilities::CenterForm(this);
  });
}

}  // namespace commands
