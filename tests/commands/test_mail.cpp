// The mail announcer against a real POP3 server (dovecot on 127.0.0.1 over
// TLS with a certificate the test trusts): the announcement word for word,
// a wrong password, an empty mailbox; the server sees QUIT and no DELE.
#include "commands/MailAnnouncer.h"
#include "platform/MailClient.h"
#include "support/Pop3Server.h"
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
  void useServer(const pop3test::Pop3Server& s, const QString& password) {
    ca = std::make_unique<EnvGuard>("KELMORI_MAIL_CA", s.cert().toLocal8Bit());
    window()->MailServer = QStringLiteral("127.0.0.1:%1").arg(s.port());
    window()->MailUser = QStringLiteral("sam");
    window()->MailPassword = password;
    window()->SetupName = QStringLiteral(" Sam");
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
  window()->Timer1_Timer();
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
  window()->Timer1_Timer();
  EXPECT_EQ(spoken().size(), 4);
}

TEST_F(Mail, AWrongPasswordSpeaksNothingAndIsRecordedOnce) {
  pop3test::Pop3Server server(QStringLiteral("sam"), QStringLiteral("right-secret"),
                              {message("Alice <alice@example.org>", "Hello")});
  if (!server.ok()) GTEST_SKIP() << server.why().toStdString();
  useServer(server, QStringLiteral("wrong-secret"));
  settle();
  window()->Timer1_Timer();
  window()->Timer1_Timer();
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
  window()->Timer1_Timer();
  EXPECT_TRUE(spoken().isEmpty());
  EXPECT_TRUE(errorLog().contains(QStringLiteral("the mail check failed")));
}

TEST_F(Mail, AnEmptyMailboxSaysNothing) {
  pop3test::Pop3Server server(QStringLiteral("sam"), QStringLiteral("right-secret"), {});
  if (!server.ok()) GTEST_SKIP() << server.why().toStdString();
  useServer(server, QStringLiteral("right-secret"));
  settle();
  window()->Timer1_Timer();
  EXPECT_TRUE(spoken().isEmpty());
  EXPECT_EQ(errorLog(), QString());
}

TEST(MailHeaders, FoldedLinesAndMissingFields) {
  const platform::MailHeader h =
      platform::parseMailHeaders("from: A\r\n  <a@x.org>\r\nX-Other: y\r\n\r\nSubject: in the body\r\n");
  EXPECT_EQ(h.from, QStringLiteral("A <a@x.org>"));
  EXPECT_EQ(h.subject, QStringLiteral("'"));
  EXPECT_EQ(h.date, QStringLiteral("'"));
}

}  // namespace
