// The read-only contact record window.
#include "commands/ContactWindow.h"

#include <QGridLayout>

#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/Utilities.h"
#include "platform/WindowKeys.h"

namespace commands {
namespace {
constexpr int px(int twips) { return twips / 15; }

QLineEdit* box(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setEnabled(false);
  return e;
}
}  // namespace

ContactWindow::ContactWindow()
    : text15(box(this, "text15")),
      DBAdd1(box(this, "DBAdd1")),
      DBAdd2(box(this, "DBAdd2")),
      DBCity(box(this, "DBCity")),
      Text22(box(this, "Text22")),
      DBPost(box(this, "DBPost")),
      text14(box(this, "text14")),
      DBEMail(box(this, "DBEMail")),
      Text16(box(this, "Text16")),
      Label1(new QLabel(this)),
      Label2(new QLabel(this)) {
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
  auto row = [&](int r, const QString& text, QWidget* w) {
    grid->addWidget(label(text, w), r, 0);
    grid->addWidget(w, r, 1, 1, 3);
  };
  row(0, QStringLiteral("*Name"), text15);
  row(1, QStringLiteral("Address 1"), DBAdd1);
  row(2, QStringLiteral("Address 2"), DBAdd2);
  grid->addWidget(label(QStringLiteral("City"), DBCity), 3, 0);
  grid->addWidget(DBCity, 3, 1);
  grid->addWidget(label(QStringLiteral("State"), Text22), 3, 2);
  Text22->setMaximumWidth(px(600));
  grid->addWidget(Text22, 3, 3);
  row(4, QStringLiteral("Post Code"), DBPost);
  row(5, QStringLiteral("Phone Number"), text14);
  row(6, QStringLiteral("E-Mail Address"), DBEMail);
  row(7, QStringLiteral("Voice Command "), Text16);
  for (QLabel* l : {Label1, Label2}) {
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(qMax(6, f.pointSize() - 2));
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: blue;"));
  }
  Label1->setObjectName(QStringLiteral("Label1"));
  Label2->setObjectName(QStringLiteral("Label2"));
  grid->addWidget(Label1, 8, 0, 1, 4);
  grid->addWidget(Label2, 9, 0, 1, 4);
  Form_Load();
}

void ContactWindow::Form_Load() {
  core::handled(QStringLiteral("Form4.Form_Load"), [this] {
    core::Language::Load_from_Lang_File(this);
    Label1->setText(QStringLiteral("Say: Email (Voice Command) to send this person e-mail."));
    Label2->setText(QStringLiteral("Say: Call  (Voice Command) to call this person."));
    core::Utilities::CenterForm(this);
  });
}

}  // namespace commands
