// The shutdown countdown window and the power requests: the count, YES, NO,
// the option that allows it, a refused request, and "logoff"; then the same
// against a stand-in login manager on a private bus that answers slowly: the
// window's thread goes on (timers, voice commands) while a request waits, and
// the answer still reaches the user.
#include <QElapsedTimer>

#include "EventLoopGap.h"
#include "FakeLogind.h"
#include "commands/PowerCountdownWindow.h"
#include "commands/PowerActions.h"
#include "platform/Power.h"
#include "test_dispatch_fixture.h"

namespace {

using dispatchtest::DispatchFixture;
using platform::PowerAction;

class Countdown : public DispatchFixture {
 protected:
  void SetUp() override {
    ASSERT_NE(start(), nullptr);
    commands::installPowerActions();
    panel().shutdownCommandBox->setValue(1);
    settle();
  }
  commands::PowerCountdownWindow* dialog() const { return dynamic_cast<commands::PowerCountdownWindow*>(core::loadedForm(QStringLiteral("Dialog"))); }
  // The fake clock: n seconds of the window's timer (a tick already on its
  // way reaches a window that closed meanwhile too).
  void tick(int n) {
    QPointer<commands::PowerCountdownWindow> d = dialog();
    for (int i = 0; i < n && d; ++i) d->countDown();
  }
  // The window closes (and is unloaded).
  bool closes(const QPointer<commands::PowerCountdownWindow>& d) {
    testing_support::pumpUntil([&] { return d.isNull() || !d->isVisible(); }, 10000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return d.isNull() && core::loadedForm(QStringLiteral("Dialog")) == nullptr;
  }
  std::shared_ptr<platform::RecordingPower> power = std::make_shared<platform::RecordingPower>();
  platform::ScopedService<platform::Power> powerGuard{power};
};

struct CountCase {
  const char* command;
  const char* caption;
  const char* action;
  PowerAction request;
};

class CountdownActions : public Countdown, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountdownActions, FifteenSecondsThenOneRequest) {
  const CountCase& c = GetParam();
  command(QString::fromLatin1(c.command));
  commands::PowerCountdownWindow* d = dialog();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->windowTitle(), QString::fromLatin1(c.caption));
  EXPECT_EQ(d->actionBox->text(), QString::fromLatin1(c.action));
  EXPECT_EQ(d->countdownLabel->text(), QStringLiteral("15"));
  EXPECT_TRUE(d->countdownTimer->isActive());
  EXPECT_EQ(d->noticeLabel->text(), QStringLiteral("Your system will shut-off automaticly in 15 seconds!!!"));
  tick(1);
  EXPECT_EQ(d->countdownLabel->text(), QStringLiteral("14  Seconds to Cancel System Shutdown."));
  tick(13);
  EXPECT_EQ(d->countdownLabel->text(), QStringLiteral("1  Seconds to Cancel System Shutdown."));
  EXPECT_TRUE(power->requests.empty());
  QPointer<commands::PowerCountdownWindow> alive(d);
  tick(1);
  EXPECT_EQ(power->requests, std::vector<PowerAction>{c.request});
  // The request made, the window closes: no count stays frozen on screen.
  ASSERT_TRUE(closes(alive));
  EXPECT_EQ(errorLog(), QString());
  EXPECT_TRUE(messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CountdownActions,
    ::testing::Values(CountCase{"shutdown", "Automatic Shutdown Warning!!!", "shutdown", PowerAction::PowerOff},
                      CountCase{"reboot", "Automatic Restart Warning!!!", "restart", PowerAction::Reboot},
                      CountCase{"fshutdown", "Automatic Force Shutdown Warning!!!", "shutdown2",
                                PowerAction::ForcePowerOff}),
    [](const auto& info) { return std::string(info.param.command); });

TEST_F(Countdown, YesAsksAtOnceAndOnlyOnce) {
  command(QStringLiteral("reboot"));
  tick(3);
  QPointer<commands::PowerCountdownWindow> d = dialog();
  d->yesButton->click();
  EXPECT_EQ(power->requests, std::vector<PowerAction>{PowerAction::Reboot});
  tick(15);  // ticks still on their way ask for nothing more
  EXPECT_EQ(power->requests.size(), 1u);
  EXPECT_TRUE(closes(d)) << "the window closes once the request was made";
}

TEST_F(Countdown, NoClosesTheWindowAndNothingHappens) {
  command(QStringLiteral("shutdown"));
  tick(5);
  QPointer<commands::PowerCountdownWindow> d = dialog();
  d->noButton->click();
  testing_support::pumpUntil([&] { return d.isNull(); }, 10000);
  EXPECT_TRUE(d.isNull());
  EXPECT_EQ(core::loadedForm(QStringLiteral("Dialog")), nullptr);
  EXPECT_TRUE(power->requests.empty());
  // The next command starts a fresh count.
  command(QStringLiteral("shutdown"));
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->countdownLabel->text(), QStringLiteral("15"));
}

TEST_F(Countdown, ASecondCommandChangesTheRunningCount) {
  command(QStringLiteral("shutdown"));
  tick(4);
  command(QStringLiteral("reboot"));
  EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("Automatic Restart Warning!!!"));
  EXPECT_EQ(dialog()->countdownLabel->text(), QStringLiteral("11  Seconds to Cancel System Shutdown."));
  tick(11);
  EXPECT_EQ(power->requests, std::vector<PowerAction>{PowerAction::Reboot});
}

TEST_F(Countdown, OptionOffOpensNoWindowAndLogsNobodyOff) {
  panel().shutdownCommandBox->setValue(0);
  for (const char* name : {"shutdown", "reboot", "fshutdown", "logoff"}) command(QString::fromLatin1(name));
  EXPECT_EQ(core::loadedForm(QStringLiteral("Dialog")), nullptr);
  EXPECT_TRUE(power->requests.empty());
}

TEST_F(Countdown, ARefusedRequestIsToldAndRecorded) {
  power->accept = false;
  command(QStringLiteral("shutdown"));
  tick(15);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_THAT(messages()[0].toStdString(), ::testing::HasSubstr("could not shut down"));
  EXPECT_THAT(errorLog().toStdString(), ::testing::HasSubstr("dec.ShutDown"));
  // Told what failed, the user is not left with a window frozen at 0.
  EXPECT_TRUE(closes(dialog()));
  // The program goes on.
  command(QStringLiteral("hang"));
  EXPECT_FALSE(keys->events.empty());
}

TEST_F(Countdown, LogoffEndsTheSessionAtOnceWithoutWindow) {
  command(QStringLiteral("logoff"));
  EXPECT_EQ(power->requests, std::vector<PowerAction>{PowerAction::LogOff});
  EXPECT_EQ(core::loadedForm(QStringLiteral("Dialog")), nullptr);
  power->accept = false;
  command(QStringLiteral("logoff"));
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_THAT(messages()[0].toStdString(), ::testing::HasSubstr("could not log off"));
}

// The real power backend, talking to the stand-in login manager.
class CountdownThroughLogind : public Countdown {
 protected:
  void SetUp() override {
    // The private bus is in place before anything opens the system bus.
    ASSERT_TRUE(power_test::SystemBus::instance().ok()) << power_test::SystemBus::instance().error().toStdString();
    Countdown::SetUp();
  }
  // Prints a measured figure next to the test's result.
  static void report(const char* what, qint64 ms) {
    std::printf("[ figure ] %s: %lld ms\n", what, static_cast<long long>(ms));
  }
  testing_support::EnvGuard realPower{"KELMORI_POWER", QByteArray()};
  platform::ScopedService<platform::Power> logindGuard{platform::Power::createReal()};
};

// The login manager takes 5 s to refuse (a password prompt left open): the
// countdown's 0 sends the request and returns, a voice command runs meanwhile,
// and the refusal is then told and recorded and the window closes.
TEST_F(CountdownThroughLogind, TheWindowGoesOnWhileTheRequestWaitsThenTheRefusalIsTold) {
  power_test::FakeLogind logind({QStringLiteral("--answer-after"), QStringLiteral("5000"), QStringLiteral("--refuse"),
                                 QStringLiteral("Interactive authentication required.")});
  ASSERT_TRUE(logind.ok()) << logind.error().toStdString();
  command(QStringLiteral("shutdown"));
  QPointer<commands::PowerCountdownWindow> d = dialog();
  ASSERT_NE(d, nullptr);
  tick(14);
  testing_support::EventLoopGap gap;
  QElapsedTimer asking;
  asking.start();
  tick(1);
  report("the countdown's last tick took", asking.elapsed());
  ASSERT_TRUE(logind.waitForCalls(1, 30000));
  EXPECT_EQ(logind.calls(), QStringList{QStringLiteral("PowerOff\ttrue")});
  // Not answered yet: the program listens and acts meanwhile.
  EXPECT_TRUE(messages().empty()) << "the answer came before the login manager gave it";
  command(QStringLiteral("hang"));
  EXPECT_FALSE(keys->events.empty());
  EXPECT_FALSE(d.isNull()) << "the window waits for the answer";

  ASSERT_TRUE(testing_support::pumpUntil([&] { return !messages().empty(); }, 60000));
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_THAT(messages()[0].toStdString(), ::testing::HasSubstr("could not shut down"));
  EXPECT_THAT(messages()[0].toStdString(), ::testing::HasSubstr("Interactive authentication required."));
  EXPECT_THAT(errorLog().toStdString(), ::testing::HasSubstr("dec.ShutDown"));
  EXPECT_TRUE(closes(d));
  const qint64 longest = gap.longestMs();
  report("longest wait of the window's thread", longest);
  EXPECT_LT(longest, 1500) << "the window's thread was held by the request";
}

// YES while the login manager takes its time: one request, the window stays
// until it was answered (a second YES asks nothing more), then closes.
TEST_F(CountdownThroughLogind, YesSendsOneRequestAndTheWindowClosesOnTheAnswer) {
  power_test::FakeLogind logind({QStringLiteral("--answer-after"), QStringLiteral("3000")});
  ASSERT_TRUE(logind.ok()) << logind.error().toStdString();
  command(QStringLiteral("reboot"));
  QPointer<commands::PowerCountdownWindow> d = dialog();
  ASSERT_NE(d, nullptr);
  testing_support::EventLoopGap gap;
  d->yesButton->click();
  ASSERT_TRUE(logind.waitForCalls(1, 30000));
  if (d) d->yesButton->click();
  tick(15);
  EXPECT_FALSE(d.isNull()) << "closed before the answer";
  EXPECT_TRUE(closes(d));
  EXPECT_EQ(logind.calls(), QStringList{QStringLiteral("Reboot\ttrue")});
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(errorLog(), QString());
  EXPECT_LT(gap.longestMs(), 1500) << "the window's thread was held by the request";
}

// NO while the answer is awaited closes the window at once; the request
// already went out, and its refusal is still told when it comes.
TEST_F(CountdownThroughLogind, NoWhileTheAnswerIsAwaitedClosesTheWindowAndTheRefusalIsStillTold) {
  power_test::FakeLogind logind({QStringLiteral("--answer-after"), QStringLiteral("3000"), QStringLiteral("--refuse"),
                                 QStringLiteral("Access denied")});
  ASSERT_TRUE(logind.ok()) << logind.error().toStdString();
  command(QStringLiteral("fshutdown"));
  QPointer<commands::PowerCountdownWindow> d = dialog();
  ASSERT_NE(d, nullptr);
  d->yesButton->click();
  ASSERT_TRUE(logind.waitForCalls(1, 30000));
  ASSERT_FALSE(d.isNull());
  d->noButton->click();
  EXPECT_TRUE(closes(d));
  EXPECT_TRUE(messages().empty());
  ASSERT_TRUE(testing_support::pumpUntil([&] { return !messages().empty(); }, 60000));
  EXPECT_THAT(messages()[0].toStdString(), ::testing::HasSubstr("could not shut down"));
  EXPECT_THAT(errorLog().toStdString(), ::testing::HasSubstr("dec.ReStart"));
  EXPECT_EQ(logind.calls(), QStringList{QStringLiteral("PowerOff\tfalse")});
}

// "logoff" asks for the program's own session and ends it; the window's
// thread does not wait for the 5 s answer.
TEST_F(CountdownThroughLogind, LogoffDoesNotHoldTheWindowsThread) {
  power_test::FakeLogind logind({QStringLiteral("--answer-after"), QStringLiteral("5000")});
  ASSERT_TRUE(logind.ok()) << logind.error().toStdString();
  testing_support::EventLoopGap gap;
  QElapsedTimer asking;
  asking.start();
  command(QStringLiteral("logoff"));
  report("\"logoff\" took", asking.elapsed());
  ASSERT_TRUE(logind.waitForCalls(2, 30000));
  const QStringList expected{QStringLiteral("GetSessionByPID\t%1").arg(QCoreApplication::applicationPid()),
                             QStringLiteral("Terminate\t/org/freedesktop/login1/session/_31")};
  EXPECT_EQ(logind.calls(), expected);
  // The answer (an acceptance) comes and nothing is told.
  ASSERT_TRUE(logind.waitForAnswers(2, 30000));
  testing_support::pumpUntil([] { return false; }, 1000);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(errorLog(), QString());
  const qint64 longest = gap.longestMs();
  report("longest wait of the window's thread", longest);
  EXPECT_LT(longest, 1500) << "the window's thread was held by the request";
}

// No login manager on the bus: the user is told it is not reachable.
TEST_F(CountdownThroughLogind, NoLoginManagerIsTold) {
  command(QStringLiteral("logoff"));
  ASSERT_TRUE(testing_support::pumpUntil([&] { return !messages().empty(); }, 60000));
  EXPECT_THAT(messages()[0].toStdString(), ::testing::HasSubstr("could not log off"));
  EXPECT_THAT(messages()[0].toStdString(),
              ::testing::HasSubstr("The login manager (systemd-logind) is not reachable"));
  EXPECT_THAT(errorLog().toStdString(), ::testing::HasSubstr("dec.LoGoffWin"));
}

}  // namespace
