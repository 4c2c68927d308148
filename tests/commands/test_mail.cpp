// The mail announcer against a real POP3 server (dovecot on 127.0.0.1 over
// TLS with a certificate the test trusts): the announcement word for word,
// a wrong password, an empty mailbox; the server sees QUIT and no DELE.
// Against servers that misbehave (one that never answers, an endless or
// junk message list, a 20 MB subject): the window's event loop runs on
// while the check waits, the check ends within its caps, and only
// well-formed answers are counted and spoken, cut to a sane length.
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

#include "commands/MailAnnouncer.h"
#include "platform/MailClient.h"
#include "support/Pop3Server.h"
#include "support/RoguePop3Server.h"
#include "test_dispatch_fixture.h"

namespace {

using dispatchtest::DispatchFixture;
using testing_support::EnvGuard;

QByteArray message(const char* from, const char* subject) {
  QByteArray m = "Return-Path: <x@example.org>\r\n";
  if (*from) m += QByteArray("From: ") + from + "\r\n";
  if (*subject) m += QByteArray("Subject: ") + subject + "\r\n";
  m += "Date: Thu, 17 Dec 2026 06:00:00 +0000\r\nMessage-ID: <" + QByteArray::number(qHash(QByteArray(subject))) +
       "@example.org>\r\n\r\nThe body is never fetched.\r\nSecond line.\r\n";
  return m;
}

class Mail : public DispatchFixture {
 protected:
  void SetUp() override {
    ASSERT_NE(start(), nullptr);
    commands::installMailAnnouncer();
    commands::resetMailFailureForTests();
    // The main window's own client, not a double.
    platform::setService<platform::MailClient>(platform::MailClient::createReal());
  }
  void TearDown() override { platform::setService<platform::MailClient>(nullptr); }
  template <class Server>
  void useServer(const Server& s, const QString& password) {
    ca = std::make_unique<EnvGuard>("KELMORI_MAIL_CA", s.cert().toLocal8Bit());
    window()->MailServer = QStringLiteral("127.0.0.1:%1").arg(s.port());
    window()->MailUser = QStringLiteral("sam");
    window()->MailPassword = password;
    window()->SetupName = QStringLiteral(" Sam");
  }
  // One tick of the mail timer; waits until its check has ended.
  void checkNow() {
    window()->checkMail();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !commands::mailCheckRunning(*window()); }, 90000));
  }
  std::unique_ptr<EnvGuard> ca;
};

TEST_F(Mail, ThreeMessagesAreAnnouncedWordForWord) {
  pop3test::Pop3Server server(QStringLiteral("sam"), QStringLiteral("right-secret"),
                              {message("Alice Example <alice@example.org>", "Lunch on Friday"),
                               message("bob@example.org", "Build \\Pau=5000\\ report"),
                               message("Carol <carol@example.org>", "")});
  if (!server.ok()) GTEST_SKIP() << server.why().toStdString();
  useServer(server, QStringLiteral("right-secret"));
  settle();
  checkNow();
  const QString p = window()->speechPrefix(QStringLiteral("Normal"));
  EXPECT_EQ(spoken(), (QStringList{
                          p + QStringLiteral("  Sam You have 3 new E Mail messages. "),
                          p + QStringLiteral("Message number 1 Is from Alice Example <alice@example.org With a subject of Lunch on Friday"),
                          p + QStringLiteral("Message number 2 Is from bob@example.orgWith a subject of Build \\\\Pau=5000\\\\ report"),
                          p + QStringLiteral("Message number 3 Is from Carol <carol@example.org With a subject of '"),
                      }))
      << server.log().toStdString();
  EXPECT_EQ(errorLog(), QString());
  // The server: the session ended with QUIT, nothing deleted.
  ASSERT_TRUE(testing_support::pumpUntil([&] { return server.log().contains(QStringLiteral("Logged out")); }, 20000))
      << server.log().toStdString();
  EXPECT_TRUE(server.log().contains(QStringLiteral("del=0/3"))) << server.log().toStdString();
  EXPECT_FALSE(server.log().contains(QStringLiteral("retr=1"))) << server.log().toStdString();
  // A minute later, with the messages still there, they are all said again.
  settle();
  checkNow();
  EXPECT_EQ(spoken().size(), 4);
}

TEST_F(Mail, AWrongPasswordSpeaksNothingAndIsRecordedOnce) {
  pop3test::Pop3Server server(QStringLiteral("sam"), QStringLiteral("right-secret"),
                              {message("Alice <alice@example.org>", "Hello")});
  if (!server.ok()) GTEST_SKIP() << server.why().toStdString();
  useServer(server, QStringLiteral("wrong-secret"));
  settle();
  checkNow();
  checkNow();
  EXPECT_TRUE(spoken().isEmpty());
  const QString log = errorLog();
  EXPECT_EQ(log.count(QStringLiteral("the mail check failed")), 1) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("wrong-secret")));
  EXPECT_FALSE(server.log().contains(QStringLiteral("DELE")));
  // The program goes on.
  command(QStringLiteral("hang"));
  EXPECT_FALSE(keys->events.empty());
}

TEST_F(Mail, AnUntrustedCertificateIsRefused) {
  pop3test::Pop3Server server(QStringLiteral("sam"), QStringLiteral("right-secret"),
                              {message("Alice <alice@example.org>", "Hello")});
  if (!server.ok()) GTEST_SKIP() << server.why().toStdString();
  useServer(server, QStringLiteral("right-secret"));
  ca.reset();
  settle();
  checkNow();
  EXPECT_TRUE(spoken().isEmpty());
  EXPECT_TRUE(errorLog().contains(QStringLiteral("the mail check failed")));
}

TEST_F(Mail, AnEmptyMailboxSaysNothing) {
  pop3test::Pop3Server server(QStringLiteral("sam"), QStringLiteral("right-secret"), {});
  if (!server.ok()) GTEST_SKIP() << server.why().toStdString();
  useServer(server, QStringLiteral("right-secret"));
  settle();
  checkNow();
  EXPECT_TRUE(spoken().isEmpty());
  EXPECT_EQ(errorLog(), QString());
}

TEST_F(Mail, AServerThatNeverAnswersHoldsNothingUpAndEndsWithinTheCap) {
  // Accepts connections (the system completes them) and never says a word.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  window()->MailServer = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
  window()->MailUser = QStringLiteral("sam");
  window()->MailPassword = QStringLiteral("secret");
  platform::service<platform::MailClient>().limits.totalSeconds = 4;
  settle();
  // A timer of the window's thread keeps firing on time while the check waits.
  QElapsedTimer sinceTick;
  qint64 longestGap = 0;
  int ticks = 0;
  QTimer ticker;
  ticker.setInterval(50);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (ticks++ > 0) longestGap = std::max(longestGap, sinceTick.elapsed());
    sinceTick.start();
  });
  ticker.start();
  QElapsedTimer took;
  took.start();
  window()->checkMail();
  EXPECT_LT(took.elapsed(), 1000) << "the tick waited for the server";
  EXPECT_TRUE(commands::mailCheckRunning(*window()));
  // Another tick meanwhile starts no second check; a voice command is carried out.
  window()->checkMail();
  command(QStringLiteral("hang"));
  EXPECT_FALSE(keys->events.empty());
  ASSERT_TRUE(testing_support::pumpUntil([&] { return !commands::mailCheckRunning(*window()); }, 60000));
  const qint64 checkMs = took.elapsed();
  ticker.stop();
  EXPECT_GE(checkMs, 3500);
  EXPECT_LT(checkMs, 15000) << "the whole check is capped at 4 s";
  EXPECT_GT(ticks, 20);
  EXPECT_LT(longestGap, 2000) << "the window's thread was held up";
  EXPECT_TRUE(spoken().isEmpty());
  // The user can find out why nothing was announced.
  EXPECT_TRUE(errorLog().contains(QStringLiteral("the mail check failed: The mail server did not finish within 4 seconds")))
      << errorLog().toStdString();
}

// Answers that are too long or malformed: what is counted and spoken.
struct RogueCase {
  const char* mode;
  QStringList spoken;  // the texts after the speech prefix; empty: nothing
  const char* error;   // in the error log; empty: none
};

void PrintTo(const RogueCase& c, std::ostream* os) { *os << c.mode; }

class MailRogue : public Mail, public ::testing::WithParamInterface<RogueCase> {};

TEST_P(MailRogue, OnlyWellFormedAnswersWithinTheirCapsAreSpoken) {
  const RogueCase& c = GetParam();
  pop3test::RoguePop3Server server(QString::fromLatin1(c.mode));
  if (!server.ok()) GTEST_SKIP() << server.why().toStdString();
  useServer(server, QStringLiteral("any"));
  settle();
  checkNow();
  const QString p = window()->speechPrefix(QStringLiteral("Normal"));
  QStringList expected;
  for (const QString& t : c.spoken) expected << p + t;
  // (A failure shows at most the first 1000 characters.)
  EXPECT_EQ(spoken().join(u'\n').left(1000).toStdString(), expected.join(u'\n').toStdString());
  EXPECT_EQ(spoken().size(), expected.size());
  if (*c.error) EXPECT_TRUE(errorLog().contains(QString::fromLatin1(c.error))) << errorLog().toStdString();
  else EXPECT_EQ(errorLog(), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MailRogue,
    ::testing::Values(
        RogueCase{"endless-list", {}, "the mail check failed: The mail server's answer is longer than 1048576 bytes"},
        RogueCase{"junk-list",
                  {QStringLiteral("  Sam You have 2 new E Mail messages. "),
                   QStringLiteral("Message number 1 Is from Alice <alice@example.org With a subject of Note 1"),
                   QStringLiteral("Message number 2 Is from Alice <alice@example.org With a subject of Note 2")},
                  ""},
        RogueCase{"huge-subject",
                  {QStringLiteral("  Sam You have 1 new E Mail messages. "),
                   QStringLiteral("Message number 1 Is from Alice <alice@example.org With a subject of ") +
                       QString(commands::kSpokenHeaderMax, u'x')},
                  ""}),
    [](const ::testing::TestParamInfo<RogueCase>& i) { return std::string(i.param.mode).replace(std::string(i.param.mode).find('-'), 1, "_"); });

TEST(MailList, OnlyWellFormedLinesAreCounted) {
  EXPECT_EQ(platform::countListedMessages("1 120\r\n2 4000\r\n"), 2);
  EXPECT_EQ(platform::countListedMessages("1 120\r\njunk\r\n\r\n-3 5\r\n+4 5\r\n2 abc\r\n 4 7\r\n0 1\r\n5\r\n3 4 5\r\n"), 1);
  EXPECT_EQ(platform::countListedMessages(""), 0);
}

TEST(MailHeaders, FoldedLinesAndMissingFields) {
  const platform::MailHeader h =
      platform::parseMailHeaders("from: A\r\n  <a@x.org>\r\nX-Other: y\r\n\r\nSubject: in the body\r\n");
  EXPECT_EQ(h.from, QStringLiteral("A <a@x.org>"));
  EXPECT_EQ(h.subject, QStringLiteral("'"));
  EXPECT_EQ(h.date, QStringLiteral("'"));
}

}  // namespace
