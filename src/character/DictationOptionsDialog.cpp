// The Dictation Speech Options window: the dictation recogniser's pause that
// ends a sentence and the user dictionary in use, stored for this user.
#include "character/DictationOptionsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/Accessibility.h"
#include "core/AppState.h"
#include "core/ErrorReport.h"
#include "platform/IniFile.h"

namespace character {

namespace {
const QString kSetup = QStringLiteral("Setup");
const QString kPauseKey = QStringLiteral("DictationPause");
const QString kUserWordsKey = QStringLiteral("DictationUserWords");
}  // namespace

DictationSpeechOptions readDictationSpeechOptions(const QString& path) {
  DictationSpeechOptions o;
  const platform::IniFile::Snapshot ini = platform::IniFile(path).snapshot();
  bool ok = false;
  const int pause = ini.read(kSetup, kPauseKey).trimmed().toInt(&ok);
  if (ok && pause >= DictationSpeechOptions::kShortestPauseMs && pause <= DictationSpeechOptions::kLongestPauseMs)
    o.pauseMs = pause;
  o.useUserWords = ini.read(kSetup, kUserWordsKey).trimmed() != u"0";
  return o;
}

DictationOptionsDialog::DictationOptionsDialog(const QString& title, QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("DictationOptionsDialog"));
  setWindowTitle(title);
  setAccessibleName(title);
  const DictationSpeechOptions stored = readDictationSpeechOptions(core::appState().SettingsPath);

  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  const QString pauseCaption = QStringLiteral("&Pause that ends a sentence (%1 to %2 ms)")
                                   .arg(DictationSpeechOptions::kShortestPauseMs)
                                   .arg(DictationSpeechOptions::kLongestPauseMs);
  pauseBox_ = new QLineEdit(QString::number(stored.pauseMs), this);
  pauseBox_->setObjectName(QStringLiteral("pauseBox"));
  pauseBox_->setAccessibleName(controls::captionText(pauseCaption));
  pauseBox_->setValidator(
      new QIntValidator(DictationSpeechOptions::kShortestPauseMs, DictationSpeechOptions::kLongestPauseMs, pauseBox_));
  auto* pauseLabel = new QLabel(pauseCaption, this);
  pauseLabel->setBuddy(pauseBox_);
  form->addRow(pauseLabel, pauseBox_);

  userWordsBox_ = new QCheckBox(QStringLiteral("Listen for the words of my &dictionary (userwords.lex)"), this);
  userWordsBox_->setObjectName(QStringLiteral("userWordsBox"));
  userWordsBox_->setAccessibleName(controls::captionText(userWordsBox_->text()));
  userWordsBox_->setChecked(stored.useUserWords);
  form->addRow(userWordsBox_);

  errorLabel_ = new QLabel(this);
  errorLabel_->setObjectName(QStringLiteral("errorLabel"));
  errorLabel_->setAccessibleName(QStringLiteral("Problem"));
  errorLabel_->setWordWrap(true);
  layout->addWidget(errorLabel_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &DictationOptionsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &DictationOptionsDialog::reject);
}

void DictationOptionsDialog::open(const QString& title, QWidget* owner) {
  static QPointer<DictationOptionsDialog> openOne;
  if (!openOne) {
    openOne = new DictationOptionsDialog(title, owner);
    openOne->setAttribute(Qt::WA_DeleteOnClose);
  }
  openOne->show();
  openOne->raise();
  openOne->activateWindow();
}

std::optional<DictationSpeechOptions> DictationOptionsDialog::chosen() {
  DictationSpeechOptions o;
  bool ok = false;
  o.pauseMs = pauseBox_->text().trimmed().toInt(&ok);
  if (!ok || o.pauseMs < DictationSpeechOptions::kShortestPauseMs ||
      o.pauseMs > DictationSpeechOptions::kLongestPauseMs) {
    errorLabel_->setText(QStringLiteral("The pause must be a whole number of milliseconds from %1 to %2.")
                             .arg(DictationSpeechOptions::kShortestPauseMs)
                             .arg(DictationSpeechOptions::kLongestPauseMs));
    return std::nullopt;
  }
  o.useUserWords = userWordsBox_->isChecked();
  errorLabel_->clear();
  return o;
}

void DictationOptionsDialog::accept() {
  core::handled(QStringLiteral("DictationOptions.OK"), [&] {
    const std::optional<DictationSpeechOptions> o = chosen();
    if (!o) return;
    platform::IniFile(core::appState().SettingsPath)
        .apply({{kSetup, kPauseKey, QString::number(o->pauseMs)},
                {kSetup, kUserWordsKey, o->useUserWords ? QStringLiteral("1") : QStringLiteral("0")}});
    QDialog::accept();
  });
}

}  // namespace character
