// The dictation page: the two lists read from the dictation key file, kept on
// one row, changed by add, change and delete, and written back only by
// Command46_Click (lines, CR LF, the per-user file in multi-user mode).
#include <QDir>
#include <QFile>
#include <QTest>

#include "support/PanelFixture.h"

using namespace paneltest;
using testing_support::readAll;
using testing_support::writeAll;

namespace {

QStringList rows(QListWidget* list) {
  QStringList r;
  for (int i = 0; i < list->count(); ++i) r << list->item(i)->text();
  return r;
}

const QByteArray kThree = "new line\r\n{ENTER}\r\nsave it\r\n^s\r\nclose window\r\n%{F4}\r\n";

class PanelDictation : public PanelFixture {
 protected:
  QString shared() const { return folder.file(QStringLiteral("dictation.dat")); }
  void hideCharacter() {
    if (auto c = link->character()) c->hide();
    host->runQueue();
    host->clearLog();
  }
  // Closing unloads the panel; the next panel() loads it again.
  void closePanel(panel::ControlPanel& p) {
    p.close();
    ASSERT_TRUE(testing_support::pumpUntil([] { return panel::loadedPanel() == nullptr; }, 5000));
  }
};

TEST_F(PanelDictation, AddChangeDeleteAndWrite) {
  writeAll(shared(), kThree);
  auto& p = panel();
  EXPECT_EQ(rows(p.dictationPhrasesList), (QStringList{"new line", "save it", "close window"}));
  EXPECT_EQ(rows(p.dictationKeysList), (QStringList{"{ENTER}", "^s", "%{F4}"}));
  hideCharacter();
  spoken();

  // Add: a new last row of both lists, then the write.
  p.appendDictationKey(QStringLiteral("undo that"), QStringLiteral("^z"));
  p.saveDictationKeys();
  EXPECT_EQ(readAll(shared()), kThree + "undo that\r\n^z\r\n");
  EXPECT_EQ(p.dictationPhrasesList->currentRow(), 3);
  EXPECT_EQ(p.dictationKeysList->currentRow(), 3);
  host->runQueue();
  EXPECT_TRUE(link->character()->visible());
  EXPECT_EQ(spoken(), QStringList{QStringLiteral("Successfully Saved Dictation Commands")});

  // A click in either list selects the same row in the other.
  p.dictationKeysList->setCurrentRow(1);
  EXPECT_EQ(p.dictationPhrasesList->currentRow(), 1);
  p.dictationPhrasesList->setCurrentRow(2);
  EXPECT_EQ(p.dictationKeysList->currentRow(), 2);

  // Change: the selected row of both lists.
  p.dictationKeysList->setCurrentRow(1);
  ASSERT_TRUE(p.replaceSelectedDictationKey(QStringLiteral("save the file"), QStringLiteral("^s{ENTER}")));
  p.saveDictationKeys();
  EXPECT_EQ(readAll(shared()), QByteArray("new line\r\n{ENTER}\r\nsave the file\r\n^s{ENTER}\r\nclose window\r\n"
                                          "%{F4}\r\nundo that\r\n^z\r\n"));

  // Delete: asked first; No keeps the row, Yes removes it from both lists
  // and leaves the file as it was.
  const QByteArray written = readAll(shared());
  p.dictationPhrasesList->setCurrentRow(0);
  dialogs->answer(platform::AnswerNo);
  p.deleteDictationKey();
  EXPECT_EQ(p.dictationPhrasesList->count(), 4);
  dialogs->answer(platform::AnswerYes);
  p.deleteDictationKey();
  EXPECT_EQ(dialogs->asked.back().text, QStringLiteral("Yes to delete\r\nNo to cancel delete"));
  EXPECT_EQ(dialogs->asked.back().title, QStringLiteral("Really Delete?"));
  EXPECT_EQ(rows(p.dictationPhrasesList), (QStringList{"save the file", "close window", "undo that"}));
  EXPECT_EQ(rows(p.dictationKeysList), (QStringList{"^s{ENTER}", "%{F4}", "^z"}));
  EXPECT_EQ(p.dictationPhrasesList->currentRow(), -1);
  EXPECT_EQ(readAll(shared()), written);
  // With no row selected Yes removes nothing.
  dialogs->answer(platform::AnswerYes);
  p.deleteDictationKey();
  EXPECT_EQ(p.dictationPhrasesList->count(), 3);

  // The Delete key in either list removes the same command from both.
  p.dictationKeysList->setCurrentRow(2);
  QTest::keyClick(p.dictationKeysList, Qt::Key_Delete);
  EXPECT_EQ(rows(p.dictationPhrasesList), (QStringList{"save the file", "close window"}));
  EXPECT_EQ(rows(p.dictationKeysList), (QStringList{"^s{ENTER}", "%{F4}"}));
  p.dictationPhrasesList->setCurrentRow(0);
  QTest::keyClick(p.dictationPhrasesList, Qt::Key_A);
  EXPECT_EQ(p.dictationPhrasesList->count(), 2);

  // Nothing wrote the deletes: a new load shows the commands of the file.
  closePanel(p);
  auto& again = panel();
  EXPECT_EQ(again.dictationPhrasesList->count(), 4);
}

TEST_F(PanelDictation, EmptyListsAndEmptyPhrases) {
  writeAll(shared(), "");
  auto& p = panel();
  EXPECT_EQ(p.dictationPhrasesList->count(), 0);
  EXPECT_EQ(p.dictationKeysList->count(), 0);
  p.saveDictationKeys();
  EXPECT_EQ(readAll(shared()), QByteArray());
  // A row with an empty phrase stays paired with its own key string, and
  // selecting it selects its key string.
  p.appendDictationKey(QString(), QStringLiteral("{TAB}"));
  p.appendDictationKey(QStringLiteral("next"), QString());
  p.dictationPhrasesList->setCurrentRow(0);
  EXPECT_EQ(p.dictationKeysList->currentRow(), 0);
  p.saveDictationKeys();
  EXPECT_EQ(readAll(shared()), QByteArray("\r\n{TAB}\r\nnext\r\n\r\n"));
  closePanel(p);
  EXPECT_EQ(rows(panel().dictationKeysList), (QStringList{"{TAB}", ""}));
}

TEST_F(PanelDictation, MultiUserUsesThePerUserFile) {
  platform::ScopedService<platform::SystemInfo> guest{std::make_shared<NamedUser>(QStringLiteral("guest"))};
  writeAll(shared(), kThree);
  writeAll(folder.file(QStringLiteral("users/guest")), fullSettings());
  setKey(QStringLiteral("multiuser"), QStringLiteral("1"));
  auto& p = panel();
  ASSERT_EQ(p.multiUserBox->Value(), 1);
  // The load made the user's copy from the shared file.
  EXPECT_EQ(p.dictationFileBox->text(), QStringLiteral("guestdictation.dat"));
  const QString own = folder.file(QStringLiteral("users/guestdictation.dat"));
  EXPECT_EQ(readAll(own), kThree);
  p.appendDictationKey(QStringLiteral("mine"), QStringLiteral("{F5}"));
  p.saveDictationKeys();
  EXPECT_EQ(readAll(own), kThree + "mine\r\n{F5}\r\n");
  EXPECT_EQ(readAll(shared()), kThree);
}

TEST_F(PanelDictation, RefusedAndFailedWritesKeepFileAndLists) {
  writeAll(shared(), kThree);
  auto& p = panel();
  spoken();
  // A line break would shift every later command.
  p.appendDictationKey(QStringLiteral("two\nlines"), QStringLiteral("x"));
  p.saveDictationKeys();
  EXPECT_EQ(readAll(shared()), kThree);
  ASSERT_FALSE(dialogs->messages().empty());
  EXPECT_TRUE(dialogs->messages().back().contains(QStringLiteral("line break")));
  EXPECT_EQ(p.dictationPhrasesList->count(), 4);
  host->runQueue();
  EXPECT_TRUE(spoken().isEmpty());
  EXPECT_TRUE(errorLog().contains(QStringLiteral("frmOptions.Command46_Click")));

  // A file that cannot be written (its folder is gone): nothing is said.
  p.dictationPhrasesList->setCurrentRow(3);
  ASSERT_TRUE(p.replaceSelectedDictationKey(QStringLiteral("two lines"), QStringLiteral("x")));
  QFile::remove(shared());
  QDir().mkpath(shared());  // a folder where the file should be
  p.saveDictationKeys();
  host->runQueue();
  EXPECT_TRUE(spoken().isEmpty());
  EXPECT_EQ(p.dictationPhrasesList->count(), 4);
}

// A file whose last phrase lost its key string: the load reports it and
// keeps what it read; the next write pairs the lone phrase with an empty key
// string instead of dropping it.
TEST_F(PanelDictation, DamagedFileLoadsWhatItCanAndIsRepairedByTheNextWrite) {
  writeAll(shared(), "one\r\n{F1}\r\nlone\r\n");
  auto& p = panel();
  EXPECT_EQ(rows(p.dictationPhrasesList), (QStringList{"one", "lone"}));
  EXPECT_EQ(rows(p.dictationKeysList), QStringList{"{F1}"});
  EXPECT_TRUE(errorLog().contains(QStringLiteral("lone")));
  p.appendDictationKey(QStringLiteral("two"), QStringLiteral("{F2}"));
  EXPECT_EQ(rows(p.dictationKeysList), (QStringList{"{F1}", "", "{F2}"}));
  p.saveDictationKeys();
  EXPECT_EQ(readAll(shared()), QByteArray("one\r\n{F1}\r\nlone\r\n\r\ntwo\r\n{F2}\r\n"));
}

}  // namespace
