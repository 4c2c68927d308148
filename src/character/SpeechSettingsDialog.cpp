// The parts the speech settings windows share: labelled number boxes checked
// against their ranges, the problem line and the OK / Cancel buttons.
#include "character/SpeechSettingsDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/Accessibility.h"

namespace character {

// Builds a settings form row by row and range-checks whole numbers at both ends: a stored value
// that fails quietly becomes the fallback, while typed text that fails puts a message in the
// window. The constructor makes an empty form, derived dialogs add rows to it and then call
// addButtons(). That call creates the problem label, so it has to run before numberIn(),
// clearProblem() or setProblem() writes to it.
int storedNumber(const platform::IniFile::Snapshot& ini, const QString& key, int low, int high, int fallback) {
  bool ok = false;
  const int v = ini.read(QStringLiteral("Setup"), key).trimmed().toInt(&ok);
  return ok && v >= low && v <= high ? v : fallback;
}

SpeechSettingsDialog::SpeechSettingsDialog(const QString& objectName, const QString& title, QWidget* owner)
    : QDialog(owner) {
  setObjectName(objectName);
  setWindowTitle(title);
  setAccessibleName(title);
  auto* layout = new QVBoxLayout(this);
  form_ = new QFormLayout;
  layout->addLayout(form_);
}

QLineEdit* SpeechSettingsDialog::addNumber(const QString& caption, const QString& objectName, int value, int low,
                                           int high) {
  auto* box = new QLineEdit(QString::number(value), this);
  // The validator only restrains typing: with a low of 100, "5" is still accepted as the start of
  // a longer number. numberIn() therefore checks the range again. The box owns the validator.
  box->setValidator(new QIntValidator(low, high, box));
  addLabelled(caption, box, objectName);
  return box;
}

void SpeechSettingsDialog::addLabelled(const QString& caption, QWidget* box, const QString& objectName) {
  box->setObjectName(objectName);
  box->setAccessibleName(controls::captionText(caption));
  auto* label = new QLabel(caption, this);
  label->setBuddy(box);
  form_->addRow(label, box);
}

void SpeechSettingsDialog::addRow(QWidget* box, const QString& objectName, const QString& text) {
  box->setObjectName(objectName);
  box->setAccessibleName(controls::captionText(text));
  form_->addRow(box);
}

QDialogButtonBox* SpeechSettingsDialog::addButtons() {
  problem_ = new QLabel(this);
  problem_->setObjectName(QStringLiteral("errorLabel"));
  problem_->setAccessibleName(QStringLiteral("Problem"));
  problem_->setWordWrap(true);
  // layout() is the outer vertical layout, not form_, so the problem line and the buttons stay
  // below every form row.
  layout()->addWidget(problem_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
  layout()->addWidget(buttons);
  // accept() is virtual, so OK reaches a derived dialog's override.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  return buttons;
}

// Empty text and numbers too large for an int fail in toInt(), so they give `reason` just as an
// out-of-range value does.
std::optional<int> SpeechSettingsDialog::numberIn(const QLineEdit* box, int low, int high, const QString& reason) {
  bool ok = false;
  const int v = box->text().trimmed().toInt(&ok);
  if (ok && v >= low && v <= high) return v;
  problem_->setText(reason);
  return std::nullopt;
}

void SpeechSettingsDialog::clearProblem() { problem_->clear(); }

void SpeechSettingsDialog::setProblem(const QString& text) { problem_->setText(text); }

}  // namespace character
