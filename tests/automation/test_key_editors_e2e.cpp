// End to end: the real kelmori on its own Xvfb, driven by the in-program
// test script. In the Control Panel a keystroke command is double-clicked,
// its keys changed to "{F5}" in the keystroke editor and applied; on the
// dictation page "Add" opens the dictation key add window, where a phrase
// and a key string are added. The dictation key file then ends with the new
// pair, CR LF; and when the keystroke command's phrase is spoken, the window
// that has the focus receives F5.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

// Qt's headers before the X11 ones the key receiver brings.
#include "commands/CommandStore.h"
#include "TestHelpers.h"
#include "support/ScriptedRun.h"

#include "../core/test_pushkeys_support.h"

namespace {

using commands::Section;

// The child process: the window that records the keys it receives.
TEST(KeyReceiver, Run) {
  if (qEnvironmentVariableIsEmpty("KELMORI_TEST_KEY_RECEIVER")) GTEST_SKIP() << "runs only as the tests' key receiver";
  keytest::runReceiver();
}

using automation_e2e::fileBytes;

TEST(KeyEditorsEndToEnd, KeysChangedInTheEditorReachTheFocusedWindowAndADictationPairIsAdded) {
  if (const QString why = testing_support::missingTool({"espeak-ng", "sox", "Xvfb"}); !why.isEmpty())
    GTEST_SKIP() << why.toStdString();
  kelmori_run::XvfbServer xvfb;
  ASSERT_TRUE(xvfb.ok());
  kelmori_run::KelmoriRun run(QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori"),
                              QStringLiteral(KELMORI_SOURCE_DIR "/data"));
  commands::CommandStore(run.ini()).append(Section::SendKeys, {QStringLiteral("Function"), QStringLiteral("xyz"),
                                                               QStringLiteral("press the function key"),
                                                               QStringLiteral("False")});
  const int keys = commands::CommandStore(run.ini()).count(Section::SendKeys);
  const QString dictation = run.home() + QStringLiteral("/dictation.dat");
  const QByteArray before = fileBytes(dictation);
  ASSERT_TRUE(automation_e2e::startScripted(
      run, xvfb.display(),
      QStringLiteral("item=KEYMACRO\nrow=List3:%1\ndblclick=List3\n"
                     "window=Form8\nText3={F5}\nitem=APPLYKEY\n"
                     "window=frmOptions\nitem=DICTATEKEY\nclick=Command51\n"
                     "window=Form13\nText2=sign off please\nText3={ENTER}Regards\nitem=APPLYDK\n")
          .arg(keys - 1)
          .toUtf8()));

  auto stored = [&](const QString& key) {
    platform::IniFile::clearCache();
    return platform::IniFile(run.ini()).read(QStringLiteral("SendKeys"), key);
  };
  const QString sendKey = QStringLiteral("KeySend(%1)").arg(keys);
  ASSERT_TRUE(run.waitFor([&] { return stored(sendKey) == u"{F5}"; }, 120000, 50))
      << "the keystroke editor did not apply; log:\n" << run.logLines().join(u'\n').toStdString();
  EXPECT_EQ(stored(QStringLiteral("KeyName(%1)").arg(keys)), QStringLiteral("Function"));
  EXPECT_EQ(stored(QStringLiteral("Seeonmenu(%1)").arg(keys)), QStringLiteral("False"));
  ASSERT_TRUE(run.waitFor([&] { return fileBytes(dictation) != before; }, 60000, 50)) << "no dictation pair added";
  EXPECT_EQ(fileBytes(dictation), before + "sign off please\r\n{ENTER}Regards\r\n");
  ASSERT_TRUE(run.waitFor([&] { return run.find({QStringLiteral("Successfully Saved Dictation Commands")}) >= 0; },
                          30000));

  // The window that receives the keys takes the focus; then the phrase.
  keytest::ReceiverProcess receiver(QCoreApplication::applicationFilePath(),
                                    {QStringLiteral("--gtest_filter=KeyReceiver.Run")}, xvfb.display());
  ASSERT_TRUE(receiver.waitReady(30000)) << "the receiver window did not get the focus";
  QStringList tokens;
  ASSERT_TRUE(automation_e2e::sayUntil(run, QStringLiteral("press the function key"), [&](int from) {
    return run.find({QStringLiteral("\tCommand\tFunction")}, from) >= 0;
  })) << run.logLines().join(u'\n').toStdString();
  ASSERT_TRUE(receiver.tokensUntil(QStringLiteral("<F5>"), &tokens, 20000)) << tokens.join(u' ').toStdString();
  EXPECT_FALSE(tokens.contains(QStringLiteral("x"))) << "the old keys were sent: " << tokens.join(u' ').toStdString();
  EXPECT_FALSE(QFile::exists(run.home() + QStringLiteral("/Errors.txt"))) << fileBytes(run.home() + QStringLiteral("/Errors.txt")).toStdString();
}

}  // namespace
