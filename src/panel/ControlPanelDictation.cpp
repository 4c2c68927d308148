// The Control Panel's dictation page: the two lists of dictation key commands
// (voice phrases in dictationPhrasesList, key strings in dictationKeysList, one command per row), kept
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

// Moves dictation commands between a key file and two parallel lists, where the row number is all
// that ties a phrase to its keys. Loading fills both lists from the path that dictationPath works
// out; adding, replacing and deleting touch the lists alone, and the edits reach the file when
// saveDictationKeys gathers the rows and writes them. The phrase list decides how many commands
// there are, and the key list may be shorter after a damaged file was read. A selection change in
// one list goes through selectDictationRow to the other, whose own signal comes back and finds
// nothing left to move.
QString ControlPanel::dictationPath() {
  const bool multi = multiUserBox->Value() == 1;
  // In multi-user mode each call also rewrites the file name box, because the path below is built
  // from the text read back from it.
  if (multi) dictationFileBox->setText(commands::userDictationFileName(core::Utilities::UserName()));
  return multi ? platform::programFolder() + QStringLiteral("/users/") + dictationFileBox->text()
               : platform::programFile(QStringLiteral("dictation.dat"));
}

void ControlPanel::loadDictationLists() {
  const QString path = dictationPath();
  // A user's own file starts as a copy of the shared one.
  if (multiUserBox->Value() == 1 && !QFile::exists(path))
    QFile::copy(platform::programFile(QStringLiteral("dictation.dat")), path);
  // Both lists are emptied before the read, so after a failed one they hold none of the rows shown
  // earlier.
  dictationPhrasesList->clear();
  dictationKeysList->clear();
  auto fill = [this](const std::vector<commands::DictationKey>& keys) {
    for (const auto& k : keys) {
      dictationPhrasesList->addItem(k.phrase);
      dictationKeysList->addItem(k.keys);
    }
  };
  try {
    // The whole file is read before the first row is added, so an exception here reaches the
    // handler with both lists still empty.
    fill(commands::readDictationKeys(path));
  } catch (const commands::DictationFileError& e) {
    using Kind = commands::DictationFileError::Kind;
    // A file of phrase, keys, phrase gives one pair and one lone phrase: two rows in the phrase
    // list, one in the key list. The raise must leave the function here, or the error 75 below
    // would follow it.
    if (e.kind() == Kind::Unpaired) {
      // What could be read stays in the lists; the lone phrase has no key
      // string (a later write pairs it with an empty one).
      fill(e.pairsRead());
      dictationPhrasesList->addItem(*e.unpairedPhrase());
      core::raise(62, e.message());
    }
    // Unpaired has been dealt with above, so 75 covers every remaining kind but Missing.
    core::raise(e.kind() == Kind::Missing ? 53 : 75, e.message());
  }
}

// Pairs rows by number and counts by the phrase list: with three phrases and two key strings the
// third command gets an empty string, and key strings beyond the last phrase are left out.
std::vector<commands::DictationKey> ControlPanel::dictationKeys() const {
  std::vector<commands::DictationKey> keys;
  for (int i = 0; i < dictationPhrasesList->count(); ++i)
    keys.push_back({dictationPhrasesList->item(i)->text(), i < dictationKeysList->count() ? dictationKeysList->item(i)->text() : QString()});
  return keys;
}

// With three phrases and two key strings, one empty string is added first, so the new command
// becomes row 3 in both lists.
void ControlPanel::appendDictationKey(const QString& phrase, const QString& keys) {
  // A key string left over from a damaged file has no phrase: the new
  // command's rows must be one row of both lists.
  while (dictationKeysList->count() < dictationPhrasesList->count()) dictationKeysList->addItem(QString());
  dictationPhrasesList->addItem(phrase);
  dictationKeysList->addItem(keys);
}

// Takes the row from the phrase list and returns false, changing nothing, when none is selected.
// For row 4 and a key list of three, two empty strings are added so that row 4 exists before it is
// set.
bool ControlPanel::replaceSelectedDictationKey(const QString& phrase, const QString& keys) {
  const int row = dictationPhrasesList->currentRow();
  if (row < 0 || row >= dictationPhrasesList->count()) return false;
  while (dictationKeysList->count() <= row) dictationKeysList->addItem(QString());
  dictationPhrasesList->item(row)->setText(phrase);
  dictationKeysList->item(row)->setText(keys);
  return true;
}

// Puts both lists on one row, or on none when the row is negative. A list too short for the row
// keeps its current one.
void ControlPanel::selectDictationRow(int row) {
  if (row < 0) {
    // The selection handlers ignore a current row of -1, so the other list's old row is not
    // brought back between these calls. Qt keeps the highlight apart from the current row, hence
    // clearSelection as well.
    dictationPhrasesList->setCurrentRow(-1);
    dictationKeysList->setCurrentRow(-1);
    dictationPhrasesList->clearSelection();
    dictationKeysList->clearSelection();
    return;
  }
  // setCurrentRow sends currentRowChanged, whose handler calls this method again; the comparison
  // skips a list that is already on the row and so ends the echo.
  if (row < dictationPhrasesList->count() && dictationPhrasesList->currentRow() != row) dictationPhrasesList->setCurrentRow(row);
  if (row < dictationKeysList->count() && dictationKeysList->currentRow() != row) dictationKeysList->setCurrentRow(row);
}

void ControlPanel::saveDictationKeys() {
  core::handled(QStringLiteral("frmOptions.Command46_Click"), [&] {
    const QString path = dictationPath();
    const std::vector<commands::DictationKey> keys = dictationKeys();
    // The raise in the handler skips the selection and the spoken message below, so success is
    // announced only after a completed write.
    try {
      commands::writeDictationKeys(path, keys);
    } catch (const commands::DictationFileError& e) {
      // Nothing was written: the user learns why, and the lists keep the
      // change so that it can be mended and saved again.
      platform::service<platform::Dialogs>().message(e.message(), platform::kAppTitle, platform::Buttons::Ok,
                                                     platform::Icon::Exclamation);
      core::raise(75, e.message());
    }
    // Five commands select row 4; an empty list gives -1, which clears the selection.
    selectDictationRow(static_cast<int>(keys.size()) - 1);
    if (auto c = mainLink().character()) {
      if (!c->visible()) c->show();
      c->speak(QStringLiteral("Successfully Saved Dictation Commands"));
    }
  });
}

// The button asks first; the Delete key in either list goes straight to
// deleteSelectedDictationKey.
void ControlPanel::deleteDictationKey() {
  core::handled(QStringLiteral("frmOptions.Command52_Click"), [&] {
    const int answer = platform::service<platform::Dialogs>().message(
        QStringLiteral("Yes to delete\r\nNo to cancel delete"), QStringLiteral("Really Delete?"),
        platform::Buttons::YesNo, platform::Icon::Question);
    if (answer != platform::AnswerYes) return;
    deleteSelectedDictationKey();
  });
}

void ControlPanel::deleteSelectedDictationKey() {
  // Kept in a variable because takeItem makes Qt choose another current row, and that change can
  // move the key list's selection too.
  const int row = dictationPhrasesList->currentRow();
  if (dictationPhrasesList->count() == 0 || row < 0) return;
  // takeItem gives up ownership of the item, so it has to be deleted here.
  delete dictationPhrasesList->takeItem(row);
  if (row < dictationKeysList->count()) delete dictationKeysList->takeItem(row);
  // With no row selected, pressing Delete again removes nothing until the user picks another row.
  selectDictationRow(-1);
}

void ControlPanel::addDictationKey() { core::loadForm(QStringLiteral("Form13")); }

void ControlPanel::dictationPhraseDoubleClicked() {
  if (dictationPhrasesList->currentRow() < 0 || dictationKeysList->currentRow() < 0) return;
  selectDictationRow(dictationPhrasesList->currentRow());
  core::loadForm(QStringLiteral("Form14"));
}

void ControlPanel::dictationKeysDoubleClicked() {
  if (dictationPhrasesList->currentRow() < 0 || dictationKeysList->currentRow() < 0) return;
  // Here the key list leads and the phrase list follows, before the form opens.
  selectDictationRow(dictationKeysList->currentRow());
  core::loadForm(QStringLiteral("Form14"));
}

void ControlPanel::dictationPhraseClicked() {
  // A selection change also arrives with row -1, when the selection is dropped; the test ends it
  // here.
  if (dictationPhrasesList->count() > 0 && dictationPhrasesList->currentRow() >= 0) selectDictationRow(dictationPhrasesList->currentRow());
}

void ControlPanel::dictationKeysClicked() {
  if (dictationKeysList->count() > 0 && dictationKeysList->currentRow() >= 0) selectDictationRow(dictationKeysList->currentRow());
}

void ControlPanel::dictationPhraseKeyPressed(int KeyCode, int /*Shift*/) {
  if (KeyCode == Qt::Key_Delete) deleteSelectedDictationKey();
}

void ControlPanel::dictationKeysKeyPressed(int KeyCode, int /*Shift*/) {
  if (KeyCode == Qt::Key_Delete) deleteSelectedDictationKey();
}

// Call this once: Qt would add a second set of connections and run each slot twice. The lists use
// currentRowChanged, so moving with the arrow keys aligns them just as a click does.
void ControlPanel::connectDictationPage() {
  connect(dictationPhrasesList, &QListWidget::currentRowChanged, this,
          core::guardedSlot(QStringLiteral("frmOptions.List9_Click"), [this](int) { dictationPhraseClicked(); }));
  connect(dictationKeysList, &QListWidget::currentRowChanged, this,
          core::guardedSlot(QStringLiteral("frmOptions.List10_Click"), [this](int) { dictationKeysClicked(); }));
  connect(dictationPhrasesList, &EntryList::KeyDown, this,
          core::guardedSlot(QStringLiteral("frmOptions.List9_KeyDown(KeyCode,Shift)"), this, &ControlPanel::dictationPhraseKeyPressed));
  connect(dictationKeysList, &EntryList::KeyDown, this,
          core::guardedSlot(QStringLiteral("frmOptions.List10_KeyDown(KeyCode,Shift)"), this,
                            &ControlPanel::dictationKeysKeyPressed));
  connect(addDictationKeyButton, &QPushButton::clicked, this,
          core::guardedSlot(QStringLiteral("frmOptions.Command51_Click"), [this] { addDictationKey(); }));
  connect(dictationPhrasesList, &EntryList::DblClick, this,
          core::guardedSlot(QStringLiteral("frmOptions.List9_DblClick"), [this] { dictationPhraseDoubleClicked(); }));
  connect(dictationKeysList, &EntryList::DblClick, this,
          core::guardedSlot(QStringLiteral("frmOptions.List10_DblClick"), [this] { dictationKeysDoubleClicked(); }));
  connect(deleteDictationKeyButton, &QPushButton::clicked, this,
          core::guardedSlot(QStringLiteral("frmOptions.Command52_Click"), [this] { deleteDictationKey(); }));
  connect(saveDictationKeysButton, &QPushButton::clicked, this,
          core::guardedSlot(QStringLiteral("frmOptions.Command46_Click"), [this] { saveDictationKeys(); }));
}

}  // namespace panel
