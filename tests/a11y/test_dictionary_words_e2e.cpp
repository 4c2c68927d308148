// The dictionary editor end to end in the real kelmori, through AT-SPI and
// the audio feed: a stored command "open xq" whose last word the user says
// "banana" (espeak-ng reads the spelling "ex queue") is not heard; the user
// opens Add / Remove Dictionary Words from the Control Panel, gets a
// suggestion, types the pronunciation and adds the word: the command is
// heard at once, without a restart; once the word is removed it no longer is.
#include <gtest/gtest.h>

#include <QFile>

#include "KelmoriOnBus.h"

#include "../character/support/KelmoriRun.h"

namespace {

using atspi_test::Node;
using atspi_test::showing;

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Says `text` once listening is on and waits for the decision on it: the
// command's name, or "" when nothing (or another command) was heard.
QString decisionOn(kelmori_run::KelmoriRun& run, const QString& text) {
  const int before = int(run.logLines().size());
  if (!run.sayWhenListening(text)) return QStringLiteral("(listening did not come back)");
  run.waitFor([&] { return run.find({QStringLiteral("\tCommand\t")}, before) >= 0 ||
                           run.find({QStringLiteral("\tNotRecognized")}, before) >= 0; },
              30000, 50);
  const int at = run.find({QStringLiteral("\tCommand\tfruit")}, before);
  return at >= 0 ? QStringLiteral("fruit") : QString();
}

}  // namespace

TEST(DictionaryWords, AnAddedWordIsHeardInACommandAtOnceAndARemovedOneNoLonger) {
  if (const QString why = a11y_test::missingTool({"espeak-ng", "sox"}); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  a11y_test::ProgramOnBus kelmori;
  ASSERT_EQ(kelmori.notReady(), QString());
  kelmori_run::KelmoriRun& run = kelmori.run;
  kelmori.settings(true, {{"Setup", "listeninterval", "5000"},
                          {"Programs", "totalprograms", "1"},
                          {"Programs", "program name(1)", "fruit"},
                          {"Programs", "program exe(1)", "/bin/true"},
                          {"Programs", "voice(1)", "open xq"},
                          {"Programs", "onmenu(1)", "1"}});
  const QString words = run.home() + QStringLiteral("/userwords.lex");
  QString error;

  Node app = kelmori.start();
  ASSERT_TRUE(app) << "kelmori did not appear on the accessibility bus";
  Node controlPanelItem = showing(app, QStringLiteral("push button"), QStringLiteral("Kelmora Control Panel"), 120000);
  ASSERT_TRUE(controlPanelItem) << atspi_test::dump(app).toStdString();

  // Said as the user says it, the word is not the dictionary's.
  EXPECT_EQ(decisionOn(run, QStringLiteral("open banana")), QString());

  ASSERT_TRUE(controlPanelItem.press(&error)) << error.toStdString();
  Node panel = atspi_test::window(app, QStringLiteral("Kelmora - Control Panel"), 60000);
  ASSERT_TRUE(panel) << atspi_test::dump(app, 2).toStdString();
  Node item = showing(panel, QStringLiteral("push button"), QStringLiteral("Add / Remove Dictionary Words"));
  ASSERT_TRUE(item) << atspi_test::dump(panel).toStdString();
  ASSERT_TRUE(item.press(&error)) << error.toStdString();
  Node editor = atspi_test::window(app, QStringLiteral("Kelmora Dictionary"), 60000);
  ASSERT_TRUE(editor) << atspi_test::dump(app, 2).toStdString();

  Node word = showing(editor, QStringLiteral("text"), QStringLiteral("Word"));
  Node phones = showing(editor, QStringLiteral("text"), QStringLiteral("Pronunciation"));
  ASSERT_TRUE(word && phones) << atspi_test::dump(editor).toStdString();
  ASSERT_TRUE(word.setText(QStringLiteral("xq"), &error)) << error.toStdString();
  Node suggest = showing(editor, QStringLiteral("push button"), QStringLiteral("Suggest"));
  ASSERT_TRUE(suggest);
  ASSERT_TRUE(atspi_test::waitFor([&] { return suggest.hasState(ATSPI_STATE_ENABLED) ? suggest : Node(); }, 30000));
  ASSERT_TRUE(suggest.press(&error)) << error.toStdString();
  ASSERT_TRUE(run.waitFor([&] { return !phones.text().isEmpty(); }, 30000)) << "no pronunciation was suggested";
  // Not how this user says it: typed over.
  ASSERT_TRUE(phones.setText(QStringLiteral("B AH N AE N AH"), &error)) << error.toStdString();
  Node add = showing(editor, QStringLiteral("push button"), QStringLiteral("Add Word"));
  ASSERT_TRUE(add) << atspi_test::dump(editor).toStdString();
  ASSERT_TRUE(add.press(&error)) << error.toStdString();
  ASSERT_TRUE(run.waitFor([&] { return readFile(words).contains("xq B AH N AE N AH\n"); }, 30000))
      << readFile(words).toStdString();
  EXPECT_TRUE(showing(editor, QStringLiteral("list item"), QStringLiteral("xq  —  B AH N AE N AH"), 30000))
      << atspi_test::dump(editor).toStdString();

  // Heard at once (said again where the recogniser missed it).
  ASSERT_TRUE(run.sayUntil(QStringLiteral("open banana"),
                           [&] { return run.find({QStringLiteral("\tCommand\tfruit")}) >= 0; }))
      << run.logLines().mid(run.logLines().size() - 20).join(u'\n').toStdString();

  Node remove = showing(editor, QStringLiteral("push button"), QStringLiteral("Remove Word"));
  ASSERT_TRUE(remove) << atspi_test::dump(editor).toStdString();
  ASSERT_TRUE(atspi_test::waitFor([&] { return remove.hasState(ATSPI_STATE_ENABLED) ? remove : Node(); }, 30000));
  ASSERT_TRUE(remove.press(&error)) << error.toStdString();
  ASSERT_TRUE(run.waitFor([&] { return !readFile(words).contains("xq"); }, 30000)) << readFile(words).toStdString();
  // The grammar without it is built while the old one goes on listening: a
  // phrase said in the moment after the save may still be heard the old way.
  // Once it is no longer heard, it stays unheard.
  bool gone = false;
  for (int i = 0; i < 3 && !gone; ++i) gone = decisionOn(run, QStringLiteral("open banana")).isEmpty();
  ASSERT_TRUE(gone) << "the removed word is still heard";
  for (int i = 0; i < 2; ++i) EXPECT_EQ(decisionOn(run, QStringLiteral("open banana")), QString()) << "try " << i;
}
