// The Control Panel's dictation page: the two lists of dictation key commands
// (voice phrases in List9, key strings in List10, one command per row), kept
// on one selected row, and the dictation key file they are read from and
// written to.
#include <QCoreApplication>
#include <QFile>

#include "commands/DictationKeys.h"
#include "core/ErrorReport.h"
#include "core/EventGuard.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "panel/MainLink.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace panel {

QString ControlPanel::dictationPath() {
  const bool multi = Check16->Value() == 1;
  if (multi) Text30->setText(commands::userDictationFileName(core::Utilities::UserName()));
  return multi ? platform::programFolder() + QStringLiteral("/users/") + Text30->text()
               : platform::programFile(QStringLiteral("dictation.dat"));
}

void ControlPanel::loadDictationLists() {
  const QString path = dictationPath();
  // A user's own file starts as a copy of the shared one.
  if (Check16->Value() == 1 && !QFile::exists(path))
    QFile::copy(platform::programFile(QStringLiteral("dictation.dat")), path);
  List9->clear();
  List10->clear();
  auto fill = [this](const std::vector<commands::DictationKey>& keys) {
    for (const auto& k : keys) {
      List9->addItem(k.phrase);
      List10->addItem(k.keys);
    }
  };
  try {
    fill(commands::readDictationKeys(path));
  } catch (const commands::DictationFileError& e) {
    using Kind = commands::DictationFileError::Kind;
    if (e.kind() == Kind::Unpaired) {
      // What could be read stays in the lists; the lone phrase has no key
      // string (a later write pairs it with an empty one).
      fill(e.pairsRead());
      List9->addItem(*e.unpairedPhrase());
      core::raise(62, e.message());
    }
    core::raise(e.kind() == Kind::Missing ? 53 : 75, e.message());
  }
}

std::vector<commands::DictationKey> ControlPanel::dictationKeys() const {
  std::vector<commands::DictationKey> keys;
  for (int i = 0; i < List9->count(); ++i)
    keys.push_back({List9->item(i)->text(), i < List10->count() ? List10->item(i)->text() : QString()});
  return keys;
}

void ControlPanel::appendDictationKey(const QString& phrase, const QString& keys) {
  // A key string left over from a damaged file has no phrase: the new
  // command's rows must be one row of both lists.
  while (List10->count() < List9->count()) List10->addItem(QString());
  List9->addItem(phrase);
  List10->addItem(keys);
}

bool ControlPanel::replaceSelectedDictationKey(const QString& phrase, const QString& keys) {
  const int row = List9->currentRow();
  if (row < 0 || row >= List9->count()) return false;
  while (List10->count() <= row) List10->addItem(QString());
  List9->item(row)->setText(phrase);
  List10->item(row)->setText(keys);
  return true;
}

void ControlPanel::selectDictationRow(int row) {
  if (row < 0) {
    List9->setCurrentRow(-1);
    List10->setCurrentRow(-1);
    List9->clearSelection();
    List10->clearSelection();
    return;
  }
  if (row < List9->count() && List9->currentRow() != row) List9->setCurrentRow(row);
  if (row < List10->count() && List10->currentRow() != row) List10->setCurrentRow(row);
}

void ControlPanel::Command46_Click() {
  core::handled(QStringLiteral("frmOptions.Command46_Click"), [&] {
    const QString path = dictationPath();
    const std::vector<commands::DictationKey> keys = dictationKeys();
    try {
      commands::writeDictationKeys(path, keys);
    } catch (const commands::DictationFileError& e) {
      // Nothing was written: the user learns why, and the lists keep the
      // change so that it can be mended and saved again.
      platform::service<platform::Dialogs>().message(e.message(), platform::kAppTitle, platform::Buttons::Ok,
                                                     platform::Icon::Exclamation);
      core::raise(75, e.message());
    }
    selectDictationRow(static_cast<int>(keys.size()) - 1);
    if (auto c = mainLink().character()) {
      if (!c->visible()) c->show();
      c->speak(QStringLiteral("Successfully Saved Dictation Commands"));
    }
  });
}

void ControlPanel::Command52_Click() {
  core::handled(QStringLiteral("frmOptions.Command52_Click"), [&] {
    const int answer = platform::service<platform::Dialogs>().message(
        QStringLiteral("Yes to delete\r\nNo to cancel delete"), QStringLiteral("Really Delete?"),
        platform::Buttons::YesNo, platform::Icon::Question);
    if (answer != platform::AnswerYes) return;
    deleteSelectedDictationKey();
  });
}

void ControlPanel::deleteSelectedDictationKey() {
  const int row = List9->currentRow();
  if (List9->count() == 0 || row < 0) return;
  delete List9->takeItem(row);
  if (row < List10->count()) delete List10->takeItem(row);
  selectDictationRow(-1);
}

void ControlPanel::Command51_Click() { core::loadForm(QStringLiteral("Form13")); }

void ControlPanel::List9_DblClick() {
  if (List9->currentRow() < 0 || List10->currentRow() < 0) return;
  selectDictationRow(List9->currentRow());
  core::loadForm(QStringLiteral("Form14"));
}

void ControlPanel::List10_DblClick() {
  if (List9->currentRow() < 0 || List10->currentRow() < 0) return;
  selectDictationRow(List10->currentRow());
  core::loadForm(QStringLiteral("Form14"));
}

void ControlPanel::List9_Click() {
  if (List9->count() > 0 && List9->currentRow() >= 0) selectDictationRow(List9->currentRow());
}

void ControlPanel::List10_Click() {
  if (List10->count() > 0 && List10->currentRow() >= 0) selectDictationRow(List10->currentRow());
}

void ControlPanel::List9_KeyDown(int KeyCode, int /*Shift*/) {
  if (KeyCode == Qt::Key_Delete) deleteSelectedDictationKey();
}

void ControlPanel::List10_KeyDown(int KeyCode, int /*Shift*/) {
  if (KeyCode == Qt::Key_Delete) deleteSelectedDictationKey();
}

void ControlPanel::connectDictationPage() {
  connect(List9, &QListWidget::currentRowChanged, this,
          core::guardedSlot(QStringLiteral("frmOptions.List9_Click"), [this](int) { List9_Click(); }));
  connect(List10, &QListWidget::currentRowChanged, this,
          core::guardedSlot(QStringLiteral("frmOptions.List10_Click"), [this](int) { List10_Click(); }));
  connect(List9, &EntryList::KeyDown, this,
          core::guardedSlot(QStringLiteral("frmOptions.List9_KeyDown(KeyCode,Shift)"), this, &ControlPanel::List9_KeyDown));
  connect(List10, &EntryList::KeyDown, this,
          core::guardedSlot(QStringLiteral("frmOptions.List10_KeyDown(KeyCode,Shift)"), this,
                            &ControlPanel::List10_KeyDown));
  connect(Command51, &QPushButton::clicked, this,
          core::guardedSlot(QStringLiteral("frmOptions.Command51_Click"), [this] { Command51_Click(); }));
  connect(List9, &EntryList::DblClick, this,
          core::guardedSlot(QStringLiteral("frmOptions.List9_DblClick"), [this] { List9_DblClick(); }));
  connect(List10, &EntryList::DblClick, this,
          core::guardedSlot(QStringLiteral("frmOptions.List10_DblClick"), [this] { List10_DblClick(); }));
  connect(Command52, &QPushButton::clicked, this,
          core::guardedSlot(QStringLiteral("frmOptions.Command52_Click"), [this] { Command52_Click(); }));
  connect(Command46, &QPushButton::clicked, this,
          core::guardedSlot(QStringLiteral("frmOptions.Command46_Click"), [this] { Command46_Click(); }));
}

}  // namespace panel
