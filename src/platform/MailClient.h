#pragma once
// Reading a POP3 mailbox's message headers for the mail announcer. The real
// backend (libcurl) uses TLS unless told otherwise: a bare server name or
// "pop3s://" connects with TLS (port 995), "pop3://" must upgrade with STLS;
// certificates are always verified ($KELMORI_MAIL_CA names an extra CA file
// to trust, for a private server). Only the headers are fetched ("TOP n 0"),
// nothing is deleted or marked, and the session always ends with QUIT. The
// user name and password are never logged.
//
// A check blocks while it talks to the server: run it on a worker thread,
// never on a window's. Every answer has a size cap and the whole check a
// time cap (MailLimits), so a stalled or endless server ends the check with
// an error in bounded time and memory.
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

namespace platform {

struct MailHeader {
  QString from;
  QString subject;  // "'" when the message has none
  QString date;     // "'" when the message has none
};

// What one check accepts from the server.
struct MailLimits {
  int connectSeconds = 15;  // to connect and finish the TLS handshake
  int stallSeconds = 15;    // an answer that sends nothing for this long fails
  int totalSeconds = 45;    // the whole check (below the mail timer's minute)
  qint64 listBytes = 1024 * 1024;  // the message list (about 80,000 messages)
  qint64 headerBytes = 64 * 1024;  // one message's headers: only this much is kept
};

struct MailCheck {
  bool ok = false;
  QString error;                  // why the check failed (never holds the password)
  int count = 0;                  // messages on the server (well-formed LIST lines)
  std::vector<MailHeader> headers;  // of the first `limit` messages
  qint64 bytesFetched = 0;
};

class MailClient {
 public:
  virtual ~MailClient() = default;
  // The headers of the first `limit` messages. `stop`, when given and set
  // (from any thread), ends the check within about a second.
  virtual MailCheck check(const QString& server, const QString& user, const QString& password, int limit,
                          const std::atomic<bool>* stop = nullptr) = 0;

  MailLimits limits;

  static std::shared_ptr<MailClient> createReal();
};

// The headers of one message (unfolded lines); From, Subject and Date picked.
MailHeader parseMailHeaders(const QByteArray& text);

// The messages a LIST answer names: its lines of a message number and a size
// (both decimal, the number from 1 up); anything else is not counted.
int countListedMessages(const QByteArray& answer);

}  // namespace platform
