// POP3 through libcurl.
#include "platform/MailClient.h"

#include <curl/curl.h>

#include <QList>

namespace platform {
namespace {

size_t collect(char* data, size_t size, size_t n, void* target) {
  static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * n));
  return size * n;
}

QString baseUrl(QString server) {
  server = server.trimmed();
  if (server.startsWith(u"pop3s://", Qt::CaseInsensitive) || server.startsWith(u"pop3://", Qt::CaseInsensitive))
    return server.endsWith(u'/') ? server : server + u'/';
  return QStringLiteral("pop3s://") + server + u'/';
}

class CurlMailClient final : public MailClient {
 public:
  MailCheck check(const QString& server, const QString& user, const QString& password, int limit) override {
    MailCheck out;
    if (server.trimmed().isEmpty()) {
      out.error = QStringLiteral("No mail server is set");
      return out;
    }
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
    const QByteArray base = baseUrl(server).toUtf8();
    const QByteArray u = user.toUtf8(), p = password.toUtf8();
    const QByteArray ca = qgetenv("KELMORI_MAIL_CA");
    QByteArray body;
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_USERNAME, u.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, p.constData());
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);

    auto run = [&](const QByteArray& url, const char* request) -> bool {
      body.clear();
      errbuf[0] = 0;
      curl_easy_setopt(h, CURLOPT_URL, url.constData());
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request);
      const CURLcode rc = curl_easy_perform(h);
      out.bytesFetched += body.size();
      if (rc == CURLE_OK) return true;
      out.error = QString::fromUtf8(*errbuf ? errbuf : curl_easy_strerror(rc));
      return false;
    };

    // LIST: one line per message.
    if (run(base, nullptr)) {
      const QList<QByteArray> lines = body.split('\n');
      for (const QByteArray& l : lines)
        if (!l.trimmed().isEmpty()) ++out.count;
      out.ok = true;
      const int n = qMin(out.count, limit);
      for (int i = 1; i <= n && out.ok; ++i) {
        const QByteArray top = "TOP " + QByteArray::number(i) + " 0";
        if (run(base, top.constData())) out.headers.push_back(parseMailHeaders(body));
        else out.ok = false;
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
    if ((l.startsWith(u' ') || l.startsWith(u'\t')) && !lines.isEmpty()) lines.last() += u' ' + l.trimmed();
    else lines << l;
  }
  for (const QString& l : lines) {
    const qsizetype colon = l.indexOf(u':');
    if (colon <= 0) continue;
    const QString name = l.left(colon).trimmed().toUpper();
    const QString value = l.mid(colon + 1).trimmed();
    if (name == u"SUBJECT") h.subject = value;
    else if (name == u"FROM") h.from = value;
    else if (name == u"DATE") h.date = value;
  }
  return h;
}

std::shared_ptr<MailClient> MailClient::createReal() { return std::make_shared<CurlMailClient>(); }

}  // namespace platform
