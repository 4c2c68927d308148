// POP3 through libcurl.
#include "platform/MailClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>

#include <QElapsedTimer>
#include <QList>

namespace platform {
namespace {

// One answer being received: kept up to its cap.
struct Answer {
  QByteArray body;
  qint64 cap = 0;
  bool overCap = false;
};

// libcurl takes any return other than size * n as a write error and ends the request.
size_t collect(char* data, size_t size, size_t n, void* target) {
  auto* a = static_cast<Answer*>(target);
  const qint64 len = static_cast<qint64>(size * n);
  // With a cap of 65536 and 60000 bytes held, a piece of 16384 would make 76384: 5536 bytes are
  // added and the request ends. An answer of exactly the cap passes.
  if (a->body.size() + len > a->cap) {
    // Keep what fits and stop the answer here.
    a->body.append(data, a->cap - a->body.size());
    a->overCap = true;
    return 0;
  }
  a->body.append(data, len);
  return size * n;
}

// The deadline of the whole check and the caller's stop flag.
struct Watch {
  // Started once per check and not restarted between requests, so the listing and the header
  // requests share one allowance.
  QElapsedTimer started;
  qint64 totalMs = 0;
  const std::atomic<bool>* stop = nullptr;
  bool timedOut = false;
};

// A nonzero return makes libcurl abort the request; timedOut records that the deadline was the
// cause.
int progress(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* w = static_cast<Watch*>(target);
  if (w->stop && w->stop->load()) return 1;
  if (w->started.elapsed() > w->totalMs) {
    w->timedOut = true;
    return 1;
  }
  return 0;
}

QString baseUrl(QString server) {
  server = server.trimmed();
  if (server.startsWith(u"pop3s://", Qt::CaseInsensitive) || server.startsWith(u"pop3://", Qt::CaseInsensitive))
    return server.endsWith(u'/') ? server : server + u'/';
  return QStringLiteral("pop3s://") + server + u'/';
}

class CurlMailClient final : public MailClient {
 public:
  MailCheck check(const QString& server, const QString& user, const QString& password, int limit,
                  const std::atomic<bool>* stop) override {
    MailCheck out;
    if (server.trimmed().isEmpty()) {
      out.error = QStringLiteral("No mail server is set");
      return out;
    }
    // The static runs the process-wide set-up once, even when checks start on several threads; a
    // failure is remembered too.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!ready) {
      out.error = QStringLiteral("The mail library could not start");
      return out;
    }
    CURL* h = curl_easy_init();
    if (!h) {
      out.error = QStringLiteral("The mail library could not start");
      return out;
    }
    const MailLimits lim = limits;
    const QByteArray base = baseUrl(server).toUtf8();
    const QByteArray u = user.toUtf8(), p = password.toUtf8();
    const QByteArray ca = qgetenv("KELMORI_MAIL_CA");
    // libcurl is given the addresses of answer, watch and errbuf, so all three must outlive
    // curl_easy_cleanup.
    Answer answer;
    Watch watch;
    watch.started.start();
    watch.totalMs = qint64(lim.totalSeconds) * 1000;
    watch.stop = stop;
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_USERNAME, u.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, p.constData());
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(lim.connectSeconds));
    // No request outlasts the whole check; a silent one ends sooner.
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(lim.totalSeconds));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(lim.stallSeconds));
    // Keeps libcurl from using signals for its timeouts, which do not suit a program with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
    // The progress callback is off by default; without this line neither the stop flag nor the
    // shared deadline would reach a running request.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &watch);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);

    // curl's own timer can end a request at the cap before the progress
    // callback sees it: past the cap is the cap either way.
    auto pastCap = [&] { return watch.timedOut || watch.started.elapsed() >= watch.totalMs; };
    // Performs one request on the shared handle and leaves the text in answer for the caller;
    // false comes with out.error set. Several causes can hold at once, so the deadline is named
    // first, then the stop, then the size cap.
    auto run = [&](const QByteArray& url, const char* request, qint64 cap) -> bool {
      answer = Answer{};
      answer.cap = cap;
      errbuf[0] = 0;
      curl_easy_setopt(h, CURLOPT_URL, url.constData());
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request);
      const CURLcode rc = curl_easy_perform(h);
      out.bytesFetched += answer.body.size();
      if (rc == CURLE_OK) return true;
      if (pastCap())
        out.error = QStringLiteral("The mail server did not finish within %1 seconds").arg(lim.totalSeconds);
      else if (stop && stop->load())
        out.error = QStringLiteral("The mail check was stopped");
      else if (answer.overCap)
        out.error = QStringLiteral("The mail server's answer is longer than %1 bytes").arg(cap);
      else
        out.error = QString::fromUtf8(*errbuf ? errbuf : curl_easy_strerror(rc));
      return false;
    };

    // LIST: one line per message.
    if (run(base, nullptr, lim.listBytes)) {
      out.count = countListedMessages(answer.body);
      out.ok = true;
      // An empty mailbox, or a limit of zero or less, skips the loop and still counts as success.
      const int n = qMin(out.count, limit);
      for (int i = 1; i <= n && out.ok; ++i) {
        const QByteArray top = "TOP " + QByteArray::number(i) + " 0";
        const bool done = run(base, top.constData(), lim.headerBytes);
        // Headers longer than the cap: the part kept is enough to announce.
        if (done || (answer.overCap && !pastCap() && !(stop && stop->load()))) {
          out.headers.push_back(parseMailHeaders(answer.body));
          // run has set the "longer than" message for a cut answer; it must go, because the check
          // carries on.
          out.error.clear();
        } else {
          // The count and the headers already read stay in the result.
          out.ok = false;
        }
      }
    }
    // Ending the handle closes the session with QUIT.
    curl_easy_cleanup(h);
    return out;
  }
};

}  // namespace

MailHeader parseMailHeaders(const QByteArray& text) {
  MailHeader h{QString(), QStringLiteral("'"), QStringLiteral("'")};
  QStringList lines;
  for (QByteArray line : text.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) break;  // the end of the headers
    const QString l = QString::fromUtf8(line);
    // A folded header is joined with one blank: "Subject: Hello" followed by "  world" becomes
    // "Subject: Hello world".
    if ((l.startsWith(u' ') || l.startsWith(u'\t')) && !lines.isEmpty()) lines.last() += u' ' + l.trimmed();
    else lines << l;
  }
  for (const QString& l : lines) {
    const qsizetype colon = l.indexOf(u':');
    if (colon <= 0) continue;
    const QString name = l.left(colon).trimmed().toUpper();
    const QString value = l.mid(colon + 1).trimmed();
    // The last of repeated headers wins, and an empty "Subject:" replaces the "'" with an empty
    // text.
    if (name == u"SUBJECT") h.subject = value;
    else if (name == u"FROM") h.from = value;
    else if (name == u"DATE") h.date = value;
  }
  return h;
}

int countListedMessages(const QByteArray& answer) {
  int count = 0;
  for (QByteArray line : answer.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    const QList<QByteArray> fields = line.split(' ');
    // "1 1205" has two fields and goes on to the number tests; the closing "." has one and is
    // skipped.
    if (fields.size() != 2) continue;
    bool numberOk = false, sizeOk = false;
    const qulonglong number = fields[0].toULongLong(&numberOk);
    fields[1].toULongLong(&sizeOk);
    // toULongLong takes a sign or blanks too: digits only.
    auto digits = [](const QByteArray& f) {
      return !f.isEmpty() && std::all_of(f.begin(), f.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (numberOk && sizeOk && number >= 1 && digits(fields[0]) && digits(fields[1]) && count < INT_MAX) ++count;
  }
  return count;
}

std::shared_ptr<MailClient> MailClient::createReal() { return std::make_shared<CurlMailClient>(); }

}  // namespace platform
