// The real power backend against a stand-in login manager on a private bus:
// which calls each request makes, that the answer (taken or refused, with the
// reason) comes back, and that the asking thread never waits for it, also
// when the login manager is slow, never answers or is missing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <optional>

#include "EventLoopGap.h"
#include "FakeLogind.h"
#include "TestHelpers.h"
#include "platform/Power.h"

namespace {

using platform::Power;
using platform::PowerAction;
using platform::PowerResult;
using testing_support::EnvGuard;

class LogindPowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(power_test::SystemBus::instance().ok()) << power_test::SystemBus::instance().error().toStdString();
    power = Power::createReal();
  }
  // Sends the request; the answer lands in `answer`.
  void ask(PowerAction action) {
    power->request(action, [this](const PowerResult& r) {
      EXPECT_FALSE(answer.has_value()) << "answered twice";
      answer = r;
    });
  }
  bool answered(int ms) {
    return testing_support::pumpUntil([&] { return answer.has_value(); }, ms);
  }
  static QString pidCall() {
    return QStringLiteral("GetSessionByPID\t%1").arg(QCoreApplication::applicationPid());
  }

  EnvGuard realPower{"KELMORI_POWER", QByteArray()};
  std::shared_ptr<Power> power;
  std::optional<PowerResult> answer;
};

struct CallCase {
  const char* name;
  QStringList fakeArguments;
  PowerAction action;
  const char* sessionId;  // $XDG_SESSION_ID, null: unset
  QStringList calls;      // as the stand-in received them; "PID" for our own GetSessionByPID
  const char* refusal;    // null: taken
};

class LogindCalls : public LogindPowerTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(LogindCalls, EachRequestMakesItsCallsAndGetsItsAnswer) {
  const CallCase& c = GetParam();
  EnvGuard session("XDG_SESSION_ID", QByteArray(c.sessionId ? c.sessionId : ""));
  power_test::FakeLogind logind(c.fakeArguments);
  ASSERT_TRUE(logind.ok()) << logind.error().toStdString();
  ask(c.action);
  ASSERT_TRUE(answered(60000));
  QStringList expected = c.calls;
  expected.replaceInStrings(QStringLiteral("PID"), pidCall());
  EXPECT_EQ(logind.calls(), expected);
  if (c.refusal) {
    EXPECT_FALSE(*answer);
    EXPECT_EQ(answer->error, QString::fromUtf8(c.refusal));
  } else {
    EXPECT_TRUE(*answer) << answer->error.toStdString();
  }
}

const QString kTerminate = QStringLiteral("Terminate\t/org/freedesktop/login1/session/_31");

INSTANTIATE_TEST_SUITE_P(
    Table, LogindCalls,
    ::testing::Values(
        CallCase{"poweroff_asks_and_may_prompt", {}, PowerAction::PowerOff, nullptr, {"PowerOff\ttrue"}, nullptr},
        CallCase{"reboot_asks_and_may_prompt", {}, PowerAction::Reboot, nullptr, {"Reboot\ttrue"}, nullptr},
        CallCase{"force_poweroff_waits_for_no_prompt", {}, PowerAction::ForcePowerOff, nullptr, {"PowerOff\tfalse"},
                 nullptr},
        CallCase{"logoff_ends_our_own_session", {}, PowerAction::LogOff, "c7", {"PID", kTerminate}, nullptr},
        CallCase{"logoff_falls_back_to_the_session_id",
                 {"--no-session"},
                 PowerAction::LogOff,
                 "c7",
                 {"PID", "TerminateSession\tc7"},
                 nullptr},
        CallCase{"logoff_without_any_session_is_refused",
                 {"--no-session"},
                 PowerAction::LogOff,
                 nullptr,
                 {"PID"},
                 "PID is not part of any session"},
        CallCase{"a_refusal_tells_why", {"--refuse", "Access denied"}, PowerAction::Reboot, nullptr,
                 {"Reboot\ttrue"}, "Access denied"},
        CallCase{"a_refused_logoff_tells_why",
                 {"--refuse", "Interactive authentication required."},
                 PowerAction::LogOff,
                 nullptr,
                 {"PID", kTerminate},
                 "Interactive authentication required."}),
    [](const auto& info) { return std::string(info.param.name); });

// The login manager takes 5 s (a password prompt left open): request()
// returns at once, this thread's timers keep firing, and the answer comes
// when it was given, not before.
TEST_F(LogindPowerTest, ASlowAnswerHoldsNothing) {
  power_test::FakeLogind logind({QStringLiteral("--answer-after"), QStringLiteral("5000"), QStringLiteral("--refuse"),
                                 QStringLiteral("Access denied")});
  ASSERT_TRUE(logind.ok()) << logind.error().toStdString();
  testing_support::EventLoopGap gap;
  QElapsedTimer asking;
  asking.start();
  ask(PowerAction::PowerOff);
  const qint64 askMs = asking.elapsed();
  ASSERT_TRUE(logind.waitForCalls(1, 30000));
  EXPECT_FALSE(answer.has_value());
  ASSERT_TRUE(answered(60000));
  EXPECT_EQ(logind.answered(), QStringList{QStringLiteral("PowerOff")}) << "answered before the login manager did";
  EXPECT_EQ(answer->error, QStringLiteral("Access denied"));
  const qint64 longest = gap.longestMs();
  std::printf("[ figure ] request() took %lld ms; longest wait of this thread %lld ms\n",
              static_cast<long long>(askMs), static_cast<long long>(longest));
  EXPECT_LT(askMs, 1000);
  EXPECT_LT(longest, 1500) << "the thread was held by the request";
}

// A request the login manager never answers: nothing waits on it, and when
// the login manager goes away the user still gets an answer (a refusal).
TEST_F(LogindPowerTest, ARequestNeverAnsweredEndsWhenTheLoginManagerGoes) {
  {
    power_test::FakeLogind logind({QStringLiteral("--answer-after"), QStringLiteral("-1")});
    ASSERT_TRUE(logind.ok()) << logind.error().toStdString();
    testing_support::EventLoopGap gap;
    ask(PowerAction::Reboot);
    ASSERT_TRUE(logind.waitForCalls(1, 30000));
    testing_support::pumpUntil([] { return false; }, 1000);
    EXPECT_FALSE(answer.has_value());
    EXPECT_LT(gap.longestMs(), 1500);
  }
  ASSERT_TRUE(answered(60000));
  EXPECT_FALSE(*answer);
  EXPECT_FALSE(answer->error.isEmpty());
}

TEST_F(LogindPowerTest, NoLoginManagerIsRefusedAsNotReachable) {
  for (PowerAction a : {PowerAction::PowerOff, PowerAction::LogOff}) {
    answer.reset();
    ask(a);
    ASSERT_TRUE(answered(60000));
    EXPECT_FALSE(*answer);
    EXPECT_EQ(answer->error, QStringLiteral("The login manager (systemd-logind) is not reachable"));
  }
}

}  // namespace
