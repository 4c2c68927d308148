// Add / Remove Dictionary Words ("Kelmora Dictionary"), opened from the
// Control Panel's item: the user dictionary as a list (a damaged file shows
// the words it has and keeps its other lines), a word added with espeak-ng's
// suggested pronunciation, heard, changed and removed, each saved at once and
// told to the recognisers; bad words and pronunciations refused with the
// reason and nothing written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "agent/UserDictionary.h"
#include "character/DictionaryEditor.h"
#include "panel/ControlPanel.h"
#include "support/MainWindowFixture.h"
#include "TestHelpers.h"

using form1test::MainWindowFixture;
using testing_support::pumpUntil;

namespace {

// A file that cannot be opened reads as empty bytes, so a comparison with expected content fails
// in the test instead of stopping it here.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// It returns void because ASSERT_TRUE needs that; a failed assertion leaves only this helper. The
// bytes reach the disk when f closes at the end of the scope, before the editor reads the file.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

QPushButton* buttonOf(QWidget* d, const char* name) { return d->findChild<QPushButton*>(QString::fromLatin1(name)); }

// Gives the row texts in list order, each as "word  —  phones", so a test can compare words,
// sounds and order in one go.
QStringList listed(const character::DictionaryEditor& e) {
  QStringList out;
  for (int i = 0; i < e.wordList()->count(); ++i) out << e.wordList()->item(i)->text();
  return out;
}

class DictionaryEditorTest : public ::testing::Test {
 protected:
  // The file is written before the editor is built, so the editor finds the content on its first
  // load. EXPECT is used because a function that returns a value cannot use ASSERT. The caller
  // owns the window, which goes before the fixture's folder does.
  std::unique_ptr<character::DictionaryEditor> open(const QByteArray& content) {
    writeFile(path_, content);
    auto e = std::make_unique<character::DictionaryEditor>(QStringLiteral("Kelmora Dictionary"), path_);
    e->show();
    EXPECT_TRUE(pumpUntil([&] { return e->idle(); }, 10000));
    return e;
  }
  // Presses `button` and waits until the window is done with it.
  static void press(character::DictionaryEditor& e, const char* button) {
    QPushButton* b = buttonOf(&e, button);
    ASSERT_TRUE(b) << button;
    // click() on a disabled button does nothing, and the window would count as idle at once.
    // Checking first makes that case fail here, with the status text as the reason.
    ASSERT_TRUE(b->isEnabled()) << button << ": " << e.statusLabel()->text().toStdString();
    b->click();
    ASSERT_TRUE(pumpUntil([&] { return e.idle(); }, 60000)) << button;
  }

  QTemporaryDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  const QString path_ = dir_.filePath(QStringLiteral("userwords.lex"));
};

const QByteArray kDamaged = "# mine\nkelmori K EH L M AO R IY\nbroken QQ\nzantor Z AE N T AO R\n";

TEST_F(DictionaryEditorTest, ADamagedFileShowsItsWordsAndAnAddedWordKeepsEveryLine) {
  auto e = open(kDamaged);
  EXPECT_EQ(listed(*e), (QStringList{QStringLiteral("kelmori  —  K EH L M AO R IY"),
                                     QStringLiteral("zantor  —  Z AE N T AO R")}));
  auto* problems = e->findChild<QLabel*>(QStringLiteral("problemsLabel"));
  EXPECT_FALSE(problems->isHidden());
  EXPECT_TRUE(problems->text().contains(QStringLiteral("line 3: unknown phone \"QQ\""))) << problems->text().toStdString();

  // A spy records only what is emitted after it is made, so it is set up before anything is saved.
  QSignalSpy told(&agent::UserDictionaryNotice::instance(), &agent::UserDictionaryNotice::changed);
  e->wordBox()->setText(QStringLiteral("quix"));
  press(*e, "suggestButton");
  // Only checked for being there: the exact sounds are up to the speech engine, and the next line
  // replaces them.
  EXPECT_FALSE(e->phonesBox()->text().isEmpty()) << e->statusLabel()->text().toStdString();
  // Lower case and a stress digit are accepted but not stored: "k w ih1 k s" ends up in the file
  // as "K W IH K S".
  e->phonesBox()->setText(QStringLiteral("k w ih1 k s"));
  press(*e, "addButton");
  EXPECT_EQ(e->statusLabel()->text(), QStringLiteral("\"quix\" was added."));
  // The new entry goes after the last line, and the comment and the broken line stay as they were.
  EXPECT_EQ(readFile(path_), kDamaged + "quix K W IH K S\n");
  EXPECT_TRUE(listed(*e).contains(QStringLiteral("quix  —  K W IH K S")));
  // One save gives one notice; asking for a suggestion gives none. The signal's first argument is
  // the path of the file that changed.
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told[0][0].toString(), path_);
  EXPECT_EQ(agent::UserDictionaryNotice::words(path_)->back().first, u"quix");
}

TEST_F(DictionaryEditorTest, AWordPickedInTheListIsChangedOrRemoved) {
  auto e = open(kDamaged);
  e->wordList()->setCurrentRow(1);
  EXPECT_EQ(e->wordBox()->text(), QStringLiteral("zantor"));
  EXPECT_EQ(e->phonesBox()->text(), QStringLiteral("Z AE N T AO R"));
  EXPECT_EQ(buttonOf(e.get(), "addButton")->text(), QStringLiteral("Ch&ange Word"));
  e->phonesBox()->setText(QStringLiteral("Z AE N T ER"));
  press(*e, "addButton");
  // The changed entry keeps its place in the file; it is not removed and added again at the end.
  EXPECT_EQ(readFile(path_), "# mine\nkelmori K EH L M AO R IY\nbroken QQ\nzantor Z AE N T ER\n");

  e->wordList()->setCurrentRow(0);
  press(*e, "removeButton");
  EXPECT_EQ(e->statusLabel()->text(), QStringLiteral("\"kelmori\" was removed."));
  // Only kelmori's own line goes. The comment above it and the broken line below it are kept.
  EXPECT_EQ(readFile(path_), "# mine\nbroken QQ\nzantor Z AE N T ER\n");
  EXPECT_EQ(listed(*e), QStringList{QStringLiteral("zantor  —  Z AE N T ER")});
  EXPECT_TRUE(e->wordBox()->text().isEmpty());
}

TEST_F(DictionaryEditorTest, BadInputIsRefusedWithTheReasonAndNothingIsWritten) {
  // Each row has one thing wrong. "black cat" comes with valid sounds, for example, so it can only
  // be the word that is refused.
  struct {
    const char* word;
    const char* phones;
    const char* says;
  } const cases[] = {
      {"", "K AE T", "Type the word first."},
      {"black cat", "B L AE K", "\"black cat\" is more than one word: add each word by itself."},
      {"cat", "", "\"cat\" has no pronunciation: type its sounds or press Suggest."},
      {"cat", "K XX T", "Unknown phone \"XX\" in the pronunciation of \"cat\"."},
  };
  auto e = open(kDamaged);
  QSignalSpy told(&agent::UserDictionaryNotice::instance(), &agent::UserDictionaryNotice::changed);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    e->wordBox()->setText(QString::fromUtf8(c.word));
    e->phonesBox()->setText(QString::fromUtf8(c.phones));
    // The button stays enabled for bad input, which press() insists on: the refusal comes as a
    // message after the click.
    press(*e, "addButton");
    EXPECT_EQ(e->statusLabel()->text(), QString::fromUtf8(c.says));
    EXPECT_EQ(readFile(path_), kDamaged);
  }
  EXPECT_EQ(told.count(), 0);
  // A word the dictionary does not have cannot be removed.
  e->wordBox()->setText(QStringLiteral("dog"));
  EXPECT_FALSE(buttonOf(e.get(), "removeButton")->isEnabled());
}

TEST_F(DictionaryEditorTest, AFileThatCannotBeReadIsNeverWrittenOver) {
  QDir().mkpath(path_);  // a folder where the file should be
  // Built directly, not through open(), which would first try to write a file at this path.
  auto e = std::make_unique<character::DictionaryEditor>(QStringLiteral("Kelmora Dictionary"), path_);
  ASSERT_TRUE(pumpUntil([&] { return e->idle(); }, 10000));
  EXPECT_TRUE(e->statusLabel()->text().startsWith(QStringLiteral("Your dictionary cannot be changed: ")))
      << e->statusLabel()->text().toStdString();
  EXPECT_FALSE(buttonOf(e.get(), "addButton")->isEnabled());
  EXPECT_TRUE(QFileInfo(path_).isDir());
}

TEST_F(DictionaryEditorTest, ThePronunciationIsSpokenAsTyped) {
  auto e = open("");
  e->wordBox()->setText(QStringLiteral("quix"));
  e->phonesBox()->setText(QStringLiteral("K W IH K S"));
  press(*e, "hearButton");
  // The window being idle is not taken as proof that sound was made, so the sample count is waited
  // for separately.
  ASSERT_TRUE(pumpUntil([&] { return e->lastHeardSamples() > 0; }, 30000)) << e->statusLabel()->text().toStdString();
  const size_t shortOne = e->lastHeardSamples();
  e->phonesBox()->setText(QStringLiteral("K W IH K S AH L IY AH N D K W IH K S AH L IY"));
  press(*e, "hearButton");
  // The count still holds the first word's value until the new sound is ready, so the wait is for
  // a different number, not for one above zero.
  ASSERT_TRUE(pumpUntil([&] { return e->lastHeardSamples() != shortOne; }, 30000));
  // The second text has 19 sounds against 5, so more than twice the samples leaves ample room for
  // differences in speed and pauses.
  EXPECT_GT(e->lastHeardSamples(), shortOne * 2);
  // Unknown sounds are not spoken.
  e->phonesBox()->setText(QStringLiteral("K QQ"));
  // The sounds are checked as they are when adding, and the message names the word in the word
  // box.
  press(*e, "hearButton");
  EXPECT_EQ(e->statusLabel()->text(), QStringLiteral("Unknown phone \"QQ\" in the pronunciation of \"quix\"."));
}

class DictionaryFromPanelTest : public MainWindowFixture {
 protected:
  void TearDown() override {
    // topLevelWidgets() returns a list of its own, so deleting windows during the loop is fine. An
    // editor left open would be found by the next search through the top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<character::DictionaryEditor*>(w)) delete w;
  }
};

// The item showed "AddRemoveWord UI not supported".
TEST_F(DictionaryFromPanelTest, ThePanelItemOpensTheEditorReachableByKeyboard) {
  startQuiet(false);
  panel::panelForm().taskItemClicked(QStringLiteral("ARWORDS"));
  EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
  character::DictionaryEditor* d = nullptr;
  // The click hands back no pointer, so the editor is looked up by type among the application's
  // windows; hidden ones do not count.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* e = qobject_cast<character::DictionaryEditor*>(w); e && e->isVisible()) d = e;
  ASSERT_TRUE(d);
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Kelmora Dictionary"));
  for (const char* name : {"wordList", "wordBox", "phonesBox", "suggestButton", "hearButton", "addButton",
                           "removeButton", "closeButton"}) {
    QWidget* w = d->findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_TRUE(w) << name;
    // Tests the Tab bit alone: StrongFocus passes too, while NoFocus and ClickFocus fail.
    EXPECT_NE(w->focusPolicy() & Qt::TabFocus, 0) << name;
    if (QString::fromLatin1(name) != u"closeButton") EXPECT_FALSE(w->accessibleName().isEmpty()) << name;
  }
  EXPECT_EQ(d->phonesBox()->accessibleName(), QStringLiteral("Pronunciation"));
  // A second click brings the same window forward.
  panel::panelForm().taskItemClicked(QStringLiteral("ARWORDS"));
  int open = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<character::DictionaryEditor*>(w) && w->isVisible()) ++open;
  EXPECT_EQ(open, 1);
}

}  // namespace
