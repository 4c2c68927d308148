// The voice security lock on the main window's FakeHost, with a recording
// grab of the keyboard and pointer: when it refuses to lock and puts
// everything back, the typed and the spoken password, and what stays held
// while it is on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "../character/support/MainWindowFixture.h"
#include "core/AppState.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "core/PasswordScrambler.h"
#include "lock/LockWindow.h"
#include "platform/InputGrab.h"
#include "platform/PasswordHash.h"

using ::testing::HasSubstr;

namespace {

// secure() locks through the main window, as a user would. The tests then drive the lock window
// and its character by hand and finish with expectEverythingBack(). Commands of the main character
// are noted in dispatched and not carried out.
class LockTest : public form1test::MainWindowFixture {
 protected:
  LockTest() {
    lock::provideLockForm();
    character::MainWindow::services().dispatch = [this](character::MainWindow&, const agent::UserInput& in) {
      dispatched << in.name;
    };
  }
  // The registry is shared by the whole process, so the lock form is taken out again for the tests
  // that follow.
  ~LockTest() override { core::resetFormRegistryForTests(); }

  // A null string stands for "not set" and is stored as a single blank. The typed password is kept
  // as a hash, which is enough to compare with. The voice password is encrypted so that it can be
  // read back, because the lock character needs the phrase itself as its command.
  void setPasswords(const QString& typed, const QString& voice) {
    setKey("syspassenabled", "1");
    setKey("systextpass", typed.isNull() ? QString(" ") : platform::hashPassword(typed));
    setKey("sysvoicepass", voice.isNull() ? QString(" ") : core::PasswordScrambler::EnigmaEncrypt(voice));
  }
  character::MainWindow* run() {
    setKey("personality", "0");
    setKey("listenalways", "0");
    character::MainWindow* w = start();
    host->runQueue();
    host->clearLog();
    return w;
  }
  // Says "secure computer" the way the task pane and the voice command do.
  lock::LockWindow* secure(character::MainWindow* w) {
    // A lock that is refused may leave by this exception. It is swallowed here, and the tests
    // judge by the message shown and the state left behind.
    try {
      w->voiceSecurity();
    } catch (const core::TrailError&) {
    }
    host->runQueue();
    // Null when no lock window is loaded, which is how the tests see that locking was refused.
    return dynamic_cast<lock::LockWindow*>(core::loadedForm("Form6"));
  }
  bool mainVisible() const { return character() && character()->visible(); }
  // The state after a refused, failed or ended lock. The display counter is below zero while the
  // pointer is hidden, so zero or more means it can be seen again.
  void expectEverythingBack() {
    EXPECT_EQ(core::loadedForm("Form6"), nullptr);
    EXPECT_FALSE(grab->grabbed());
    EXPECT_GE(core::Utilities::mouseDisplayCounter(), 0);
    EXPECT_EQ(host->character("Character2"), nullptr);
    EXPECT_FALSE(core::appState().VoiceLockActive);
    EXPECT_TRUE(mainVisible());
  }

  // Must stay above grabGuard, whose initialiser reads it: members are initialised in the order
  // they are declared.
  std::shared_ptr<platform::RecordingInputGrab> grab = std::make_shared<platform::RecordingInputGrab>();
  platform::ScopedService<platform::InputGrab> grabGuard{grab};
  QStringList dispatched;
};

TEST_F(LockTest, RefusesToLockWithoutBothPasswordsAndSaysWhy) {
  struct Case {
    const char* what;
    QString typed;
    QString voice;
  };
  // Three blanks are not null, so they are encrypted like a real phrase. That case is caught only
  // if the phrase is judged after it is read back.
  const Case cases[] = {
      {"no typed password", QString(), "open sesame"},
      {"no voice password", "Secret1", QString()},
      {"neither (unticked, then ticked without a save)", QString(), QString()},
      {"a voice password of blanks", "Secret1", "   "},
  };
  character::MainWindow* w = run();
  // One main window serves all the cases, so each refusal must leave it ready for the next try.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs->asked.clear();
    setPasswords(c.typed, c.voice);
    EXPECT_EQ(secure(w), nullptr);
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_THAT(dialogs->messages().front().toStdString(), HasSubstr("needs both a typed and a voice password"));
    // Counts attempts, not the present state: the refusal comes before the keyboard is touched at
    // all.
    EXPECT_EQ(grab->grabs, 0);
    expectEverythingBack();
  }
}

TEST_F(LockTest, ALockThatFailsHalfWayIsUndoneCompletely) {
  struct Case {
    const char* what;
    std::function<void()> breakIt;
    const char* told;
  };
  const Case cases[] = {
      {"the keyboard stays with another program", [this] { grab->failing = true; }, "The screen could not be locked"},
      {"the lock character does not load", [this] { host->failNextLoad(agent::err::FileNotFound); }, "Cannot load character"},
  };
  character::MainWindow* w = run();
  setPasswords("Secret1", "open sesame");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs->asked.clear();
    // The flag stays set until cleared. Left on, it would make the second case fail for the reason
    // of the first.
    grab->failing = false;
    c.breakIt();
    EXPECT_EQ(secure(w), nullptr);
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_THAT(dialogs->messages().front().toStdString(), HasSubstr(c.told));
    expectEverythingBack();
  }
}

TEST_F(LockTest, TheSpokenPasswordUnlocksAndNothingElseRunsMeanwhile) {
  character::MainWindow* w = run();
  setPasswords("Secret1", "open sesame");
  lock::LockWindow* f = secure(w);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(grab->grabbed());
  EXPECT_LT(core::Utilities::mouseDisplayCounter(), 0);
  EXPECT_TRUE(core::appState().VoiceLockActive);
  EXPECT_FALSE(mainVisible());
  auto lockCharacter = host->character("Character2");
  ASSERT_NE(lockCharacter, nullptr);
  const auto password = lockCharacter->commands().item("password");
  ASSERT_TRUE(password.has_value());
  EXPECT_EQ(password->voice, "open sesame");
  // Not visible, so that the phrase is not given away where the character's commands are listed.
  EXPECT_FALSE(password->visible);

  // The main character's commands and keep-alive are held.
  core::appState().ContinuousListening = true;
  host->raiseCommand("character", "exit", {}, 100, true);
  // With ContinuousListening set, this would otherwise be the moment to turn the main character's
  // listening on again.
  w->keepListeningAlive();
  // Gives a command that was merely queued the chance to arrive; without it the empty list would
  // prove little.
  QCoreApplication::processEvents();
  EXPECT_TRUE(dispatched.isEmpty());
  EXPECT_FALSE(host->listening("character"));
  // The window cannot be closed, another phrase of the lock character does nothing.
  f->close();
  host->raiseCommand("Character2", "other", {}, 100, true);
  QCoreApplication::processEvents();
  // Must come before f is used again, since the pointer would dangle if the window had gone.
  ASSERT_NE(core::loadedForm("Form6"), nullptr);
  EXPECT_TRUE(f->isVisible());

  host->clearLog();
  host->raiseCommand("Character2", "password");
  // The unlocking finishes in the event loop, not inside raiseCommand.
  QTest::qWait(50);
  // The lock character stays until it has said its sentence.
  EXPECT_NE(host->character("Character2"), nullptr);
  EXPECT_EQ(core::loadedForm("Form6"), nullptr);
  host->runQueue();
  EXPECT_TRUE(testing_support::pumpUntil([this] { return host->character("Character2") == nullptr; }, 10000));
  const QString log = host->log().join('\n');
  EXPECT_THAT(log.toStdString(), HasSubstr("Correct Password!"));
  const auto said = log.indexOf("Correct Password!");
  // The search starts at the sentence and stays within one log line. It is case-sensitive, so
  // lines of "Character2" do not match. Without a match the result is -1 and the comparison below
  // fails.
  const auto shown = log.indexOf(QRegularExpression("character\\t[^\\n]*\\tShow"), said);
  EXPECT_GT(shown, said);
  expectEverythingBack();
  // Commands held during the lock are dropped; they are not carried out late.
  EXPECT_TRUE(dispatched.isEmpty());
}

TEST_F(LockTest, TheTypedPasswordIsCheckedAtEachTickOfTheCountdown) {
  character::MainWindow* w = run();
  setPasswords("Secret1", "open sesame");
  lock::LockWindow* f = secure(w);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->passwordBox->isEnabled());
  // Any key but Enter changes nothing.
  QTest::keyClick(f, Qt::Key_A);
  EXPECT_FALSE(f->passwordBox->isEnabled());
  QTest::keyClick(f, Qt::Key_Return);
  EXPECT_TRUE(f->passwordBox->isEnabled());
  EXPECT_TRUE(f->countdownTimer->isActive());
  EXPECT_FALSE(f->idleTimer->isActive());
  // Enter also makes the lock character listen, which a click on the notice line does not.
  EXPECT_TRUE(host->listening("Character2"));
  // The test ticks the countdown itself.
  f->countdownTimer->stop();

  struct Case {
    const char* typed;
    bool unlocks;
  };
  // Near misses: another case, a blank at the end, a letter short. The comparison must be exact.
  const Case wrong[] = {{"secret1", false}, {"Secret1 ", false}, {"Secret", false}};
  int tick = 0;
  for (const Case& c : wrong) {
    SCOPED_TRACE(c.typed);
    f->passwordBox->setText(c.typed);
    f->countDown();
    ++tick;
    ASSERT_NE(core::loadedForm("Form6"), nullptr);
    // The count starts at 10, so the three wrong tries leave 9, 8 and 7.
    EXPECT_EQ(f->countdownLabel->text(), QString::number(10 - tick) + "  Seconds to write or say a password.");
  }
  // Enter again does not restart the count.
  QTest::keyClick(f->passwordBox, Qt::Key_Return);
  f->countDown();
  // The fourth tick gives 10 - 4 = 6. A restarted count would show 9.
  EXPECT_EQ(f->countdownLabel->text(), "6  Seconds to write or say a password.");
  f->passwordBox->setText("Secret1");
  // Typing the right password does nothing by itself; the tick checks it. From here on f may be
  // gone and is not used again.
  f->countDown();
  QTest::qWait(50);
  host->runQueue();
  EXPECT_THAT(host->log().join('\n').toStdString(), HasSubstr("Correct Password!"));
  expectEverythingBack();
}

TEST_F(LockTest, TheCountdownRunsOutAndTheNoticeLineStartsItWithoutListening) {
  character::MainWindow* w = run();
  setPasswords("Secret1", "open sesame");
  lock::LockWindow* f = secure(w);
  ASSERT_NE(f, nullptr);
  QTest::mouseClick(f->noticeLine, Qt::LeftButton);
  EXPECT_TRUE(f->passwordBox->isEnabled());
  EXPECT_FALSE(host->listening("Character2"));
  EXPECT_TRUE(f->countdownTimer->isActive());
  f->countdownTimer->stop();
  // A wrong password, so that all ten ticks pass without unlocking.
  f->passwordBox->setText("nope");
  for (int i = 0; i < 10; ++i) f->countDown();
  EXPECT_EQ(f->countdownLabel->text(), "0  Seconds to write or say a password.");
  EXPECT_FALSE(f->passwordBox->isEnabled());
  EXPECT_TRUE(f->passwordBox->text().isEmpty());
  EXPECT_TRUE(f->idleTimer->isActive());
  // The first idle step after the count ran out sets the label back to 10, ready for another try.
  f->pinPointer();
  EXPECT_EQ(f->countdownLabel->text(), "10");
  ASSERT_NE(core::loadedForm("Form6"), nullptr);
  // Unlocked by voice in the idle state.
  host->raiseCommand("Character2", "password");
  QTest::qWait(50);
  host->runQueue();
  // No key or click came before the phrase, so the voice password also works while the countdown
  // is not running.
  expectEverythingBack();
}

}  // namespace
