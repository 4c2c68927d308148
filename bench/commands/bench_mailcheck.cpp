// The mail check against a local POP3 server (dovecot on 127.0.0.1 over TLS)
// whose mailbox holds 1,000 messages of about 20 KB each: the time from the
// check's start until the announcement's texts are ready, and the bytes
// fetched. Only the headers are fetched (TOP n 0), so the bytes stay far
// below the mailbox's size. Prints its numbers.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "../../tests/commands/support/Pop3Server.h"
#include "../../tests/common/TestHelpers.h"
#include "platform/MailClient.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  constexpr int kMessages = 1000;
  QList<QByteArray> messages;
  const QByteArray body = QByteArray(20000, 'x') + "\r\n";
  qint64 mailboxBytes = 0;
  for (int i = 1; i <= kMessages; ++i) {
    QByteArray m = "From: Sender " + QByteArray::number(i) + " <s" + QByteArray::number(i) +
                   "@example.org>\r\nSubject: Message " + QByteArray::number(i) +
                   "\r\nDate: Thu, 17 Dec 2026 06:00:00 +0000\r\n\r\n" + body;
    mailboxBytes += m.size();
    messages << m;
  }
  pop3test::Pop3Server server(QStringLiteral("sam"), QStringLiteral("bench-secret"), messages);
  if (!server.ok()) {
    std::printf("no POP3 server: %s\n", qPrintable(server.why()));
    return 1;
  }
  testing_support::EnvGuard ca("KELMORI_MAIL_CA", server.cert().toLocal8Bit());
  auto client = platform::MailClient::createReal();
  QElapsedTimer t;
  t.start();
  const platform::MailCheck r = client->check(QStringLiteral("127.0.0.1:%1").arg(server.port()), QStringLiteral("sam"),
                                              QStringLiteral("bench-secret"), 200);
  const double ms = t.nsecsElapsed() / 1e6;
  if (!r.ok) {
    std::printf("check failed: %s\n", qPrintable(r.error));
    return 1;
  }
  std::printf("messages on the server: %d, announced: %zu\n", r.count, r.headers.size());
  std::printf("time to the announcement: %.1f ms\n", ms);
  std::printf("bytes fetched: %lld (mailbox: %lld bytes, %.2f%%)\n", static_cast<long long>(r.bytesFetched),
              static_cast<long long>(mailboxBytes), 100.0 * r.bytesFetched / mailboxBytes);
  return 0;
}
