#pragma once
// Reading a POP3 mailbox's message headers for the mail announcer. The real
// backend (libcurl) uses TLS unless told otherwise: a bare server name or
// "pop3s://" connects with TLS (port 995), "pop3://" must upgrade with STLS;
// certificates are always verified ($KELMORI_MAIL_CA names an extra CA file
// to trust, for a private server). Only the headers are fetched ("TOP n 0"),
// nothing is deleted or marked, and the session always ends with QUIT. The
// user name and password are never logged.
#include <QString>
#include <memory>
#include <vector>

namespace platform {

struct MailHeader {
  QString from;
  QString subject;  // "'" when the message has none
  QString date;     // "'" when the message has none
};

struct MailCheck {
  bool ok = false;
  QString error;                  // why the check failed (never holds the password)
  int count = 0;                  // messages on the server
  std::vector<MailHeader> headers;  // of the first `limit` messages
  qint64 bytesFetched = 0;
};

class MailClient {
 public:
  virtual ~MailClient() = default;
  virtual MailCheck check(const QString& server, const QString& user, const QString& password, int limit) = 0;

  static std::shared_ptr<MailClient> createReal();
};

// The headers of one message (unfolded lines); From, Subject and Date picked.
MailHeader parseMailHeaders(const QByteArray& text);

}  // namespace platform
