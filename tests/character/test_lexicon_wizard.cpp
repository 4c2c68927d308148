// The dictionary import wizard (LexiconImportWizard): choosing a file, cancelling, the
// counts after an import, a refused file, the download page, and a running
// dictation recogniser that learns the words at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/FakeDictation.h"
#include "support/MainWindowFixture.h"
#include "agent/Lexicon.h"
#include "character/LexiconImportWizard.h"
#include "character/DictationWindow.h"
#include "controls/XpButton.h"
#include "core/FormRegistry.h"

using form1test::MainWindowFixture;
using ::testing::HasSubstr;

// Drives the wizard from outside: a scripted file dialog supplies the path, locateDictionary moves
// the window from its first state to the chosen state, and importDictionary reads the file. A
// successful import reports its counts, stores the words in the program folder and closes the
// form, while a refused one leaves the form in the chosen state. The dialog's answer has to be set
// before locateDictionary is called, and a file has to be located before it is imported.
class LexiconWizardTest : public MainWindowFixture {
 protected:
  character::LexiconImportWizard* open() {
    core::loadForm(QStringLiteral("Form17"));
    return dynamic_cast<character::LexiconImportWizard*>(core::loadedForm(QStringLiteral("Form17")));
  }
  // isVisibleTo asks whether a widget would show if the wizard did, so the answer does not depend
  // on the window being on screen. False means that at least one of the three conditions fails,
  // not that the first state is intact.
  static bool chosenState(const character::LexiconImportWizard& f) {
    return !f.locateButton->isVisibleTo(&f) && f.importButton->isVisibleTo(&f) && f.chosenNotice->isVisibleTo(&f);
  }
  QString lex(const QByteArray& text) {
    const QString path = folder.file(QStringLiteral("mine.lex"));
    testing_support::writeAll(path, text);
    return path;
  }
};

TEST_F(LexiconWizardTest, CountsTextAsTheUserSeesIt) {
  EXPECT_EQ(character::LexiconImportWizard::countsText(120, 3, 0), "Loaded Words 120; Skipped Words 3; Errors  0");
  EXPECT_EQ(character::LexiconImportWizard::countsText(0, 0, 0), "Loaded Words 0; Skipped Words 0; Errors  0");
  // The place before a number holds its sign: a blank for 120 or 0, the minus for -1. That is why
  // "Errors", which has a space of its own, is followed by two.
  EXPECT_EQ(character::LexiconImportWizard::countsText(-1, 0, 2), "Loaded Words-1; Skipped Words 0; Errors  2");
}

TEST_F(LexiconWizardTest, CancellingOrTheFilterItselfLeavesTheFirstState) {
  start();
  character::LexiconImportWizard* f = open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->windowTitle(), "Kelmora - Lexicon Add-On");
  EXPECT_FALSE(chosenState(*f));
  dialogs->cancel();
  f->locateDictionary();
  // A typed pattern comes back as a path but names no file, so it has to count as no choice.
  dialogs->type(folder.file(QStringLiteral("*.lex")));
  f->locateDictionary();
  EXPECT_FALSE(chosenState(*f));
  EXPECT_TRUE(f->locateButton->isVisibleTo(f));
  EXPECT_TRUE(f->chosenFileBox->text().isEmpty());
}

TEST_F(LexiconWizardTest, ImportShowsTheCountsKeepsTheWordsAndCloses) {
  start();
  // Four lines, four outcomes: kelmori and glorp load (2), the repeated kelmori is skipped (1),
  // and "broken" has no pronunciation (1 error).
  const QString path = lex("kelmori K EH L M AO R IY\nkelmori K EH L M AO R IY\nbroken\nglorp G L AO R P\n");
  character::LexiconImportWizard* f = open();
  ASSERT_NE(f, nullptr);
  dialogs->type(path);
  f->locateDictionary();
  ASSERT_TRUE(chosenState(*f));
  EXPECT_EQ(f->chosenFileBox->text(), path);
  f->importDictionary();
  ASSERT_EQ(messages().size(), 1);
  EXPECT_EQ(messages()[0], "Loaded Words 2; Skipped Words 1; Errors  1");
  // Closing may need the event loop, so the test pumps events for up to 5 seconds and looks the
  // form up by name instead of touching f.
  EXPECT_TRUE(testing_support::pumpUntil([] { return !core::loadedForm(QStringLiteral("Form17")); }, 5000));
  // In the program folder for the next start.
  const agent::LexiconWords kept = agent::Lexicon::read(agent::Lexicon::userDictionaryPath(folder.path()));
  // The repeat was not stored, and glorp follows kelmori as in the source file.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].first, "glorp");
}

TEST_F(LexiconWizardTest, ARefusedFileIsToldAndTheWizardStays) {
  start();
  character::LexiconImportWizard* f = open();
  ASSERT_NE(f, nullptr);
  // This file is never written: choosing it still succeeds, and the failure comes at the import.
  dialogs->type(folder.file(QStringLiteral("gone.lex")));
  f->locateDictionary();
  ASSERT_TRUE(chosenState(*f));
  f->importDictionary();
  // Compared with the pointer from open(), which shows that f is still the loaded form before it
  // is read again.
  ASSERT_EQ(core::loadedForm(QStringLiteral("Form17")), f);
  EXPECT_TRUE(chosenState(*f));
  ASSERT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
  EXPECT_THAT(messages()[0].toStdString(), HasSubstr("not imported"));
  EXPECT_THAT(messages()[0].toStdString(), HasSubstr("gone.lex"));
  EXPECT_THAT(errorLog().toStdString(), HasSubstr("Form17.XpBs2_Click"));
}

TEST_F(LexiconWizardTest, DownloadPageAndCancel) {
  start();
  character::LexiconImportWizard* f = open();
  ASSERT_NE(f, nullptr);
  f->openDownloadPage();
  ASSERT_EQ(launcher->calls.size(), 1u);
  EXPECT_TRUE(launcher->calls[0].program.endsWith(QStringLiteral("/modules.php?name=Downloads")))
      << launcher->calls[0].program.toStdString();
  f->cancelClicked();
  EXPECT_TRUE(testing_support::pumpUntil([] { return !core::loadedForm(QStringLiteral("Form17")); }, 5000));
}

TEST_F(LexiconWizardTest, ARunningDictationLearnsTheWordsAtOnce) {
  dictationtest::FakeDictationGuard recogniser;
  setKey("personality", "0");
  start();
  panel().disableHelpPromptsBox->setValue(1);
  core::appState().DictationActive = true;
  // Hiding frmMain while DictationActive is set brings up the dictation, whose recogniser is the
  // fake installed by the guard above.
  core::hideForm(QStringLiteral("frmMain"));
  ASSERT_NE(recogniser.current(), nullptr) << messages().join(u'|').toStdString();
  character::LexiconImportWizard* f = open();
  ASSERT_NE(f, nullptr);
  dialogs->type(lex("zorblat Z AO R B L AE T\n"));
  f->locateDictionary();
  f->importDictionary();
  // Checked without pumping events: the word must have been taught before importDictionary
  // returned.
  ASSERT_EQ(recogniser.current()->taught.size(), 1u);
  EXPECT_EQ(recogniser.current()->taught[0].first, "zorblat");
}
