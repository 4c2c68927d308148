// Reading the selection aloud on a private X server: text selected in a real
// window is copied by real keystrokes (XTest), spoken with the main window's
// tone, and the user's clipboard is the same afterwards. The checks run in a
// child test program that uses the X server as its display.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>

#include "../common/Xvfb.h"
#include "commands/MacroScript.h"
#include "commands/ReadAloud.h"
#include "test_dispatch_fixture.h"

namespace {

using dispatchtest::DispatchFixture;
using testing_support::pumpUntil;

TEST(ReadAloudMarks, SevenMarksBecomeBlanks) {
  EXPECT_EQ(commands::blankSpecialCharacters(QStringLiteral("a>b<c*d_e|f\u2022g/h")), QStringLiteral("a b c d e f g h"));
  EXPECT_EQ(commands::blankSpecialCharacters(QStringLiteral("x - y, z!")), QStringLiteral("x - y, z!"));
}

class ReadSelectionX : public DispatchFixture {};

// The child: runs only when started by the test below.
TEST_F(ReadSelectionX, Child) {
  if (qEnvironmentVariableIsEmpty("KELMORI_TEST_READ_CHILD")) GTEST_SKIP() << "runs only under the test's X server";
  ASSERT_NE(start(), nullptr);
  commands::installReadAloud();
  platform::ScopedService<platform::KeyInjector> realKeys(platform::KeyInjector::createReal());
  panel().ignoreSpecialCharactersBox->setValue(1);
  window()->toneBox->setCurrentText(QStringLiteral("Whisper"));
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("kept before"));

  QLineEdit edit;
  edit.setText(QStringLiteral("a > b/c \\Chr=\"Whisper\"\\ d"));
  edit.show();
  edit.raise();
  edit.activateWindow();
  ASSERT_TRUE(pumpUntil([&] { return edit.hasFocus(); }, 30000)) << "the window did not get the focus";
  edit.selectAll();
  settle();

  command(QStringLiteral("read"));
  ASSERT_EQ(spoken().size(), 1) << spoken().join(u'\n').toStdString();
  EXPECT_EQ(spoken()[0], window()->speechPrefix(QStringLiteral("Whisper")) +
                             QStringLiteral("a   b c \\\\Chr=\"Whisper\"\\\\ d"));
  EXPECT_TRUE(pumpUntil([&] { return clipboard->text() == u"kept before"; }, 10000)) << clipboard->text().toStdString();
  EXPECT_TRUE(window()->sayTextBox->toPlainText().isEmpty());
  EXPECT_EQ(errorLog(), QString());

  // Nothing selected: the nothing-found sentence in the normal tone; the
  // clipboard is still the user's.
  edit.deselect();
  settle();
  command(QStringLiteral("read"));
  ASSERT_EQ(spoken().size(), 1);
  EXPECT_EQ(spoken()[0], window()->speechPrefix() + commands::nothingToReadText());
  EXPECT_TRUE(pumpUntil([&] { return clipboard->text() == u"kept before"; }, 10000));
}

TEST(ReadSelection, SelectedTextInARealWindowIsSpokenAndTheClipboardKept) {
  if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
  testx::XvfbServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), x.display());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("KELMORI_TEST_READ_CHILD"), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ReadSelectionX.Child")});
  ASSERT_TRUE(child.waitForFinished(300000));
  const QString out = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

}  // namespace
