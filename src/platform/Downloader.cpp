/*
 * Fetches one https file with libcurl on a worker thread and puts it in place only when complete.
 * BeginDownload checks the settings, creates the temporary file and starts run, which has curl
 * call onWrite and onProgress while the transfer lasts. Results go through post to the thread the
 * object lives in, where finish joins the worker, renames or removes the temporary file and emits
 * DownloadComplete. The cancel_ flag is how the owner stops a running transfer.
 */
#include "platform/Downloader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace platform {

bool isHttpsAddress(const QString& url) { return url.trimmed().startsWith(QStringLiteral("https://"), Qt::CaseInsensitive); }

namespace {

void globalInit() {
  // curl's global set-up is wanted once per process, and the workers of several downloaders may
  // get here together.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What one transfer hands back to the window's thread.
struct Outcome {
  bool ok = false;
  bool cancelled = false;
  QString error;
  QString sha256;
};

class CurlDownloader final : public Downloader {
 public:
  ~CurlDownloader() override {
    // The flag comes first so that the transfer stops itself and the join does not wait for the
    // whole download. A finish still queued will not run any more, so the temporary file is
    // removed here.
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
    if (!tempPath_.isEmpty()) QFile::remove(tempPath_);
  }

  void BeginDownload() override {
    if (running_) return;
    error_.clear();
    sha256_.clear();
    FileLength = 0;
    cancel_ = false;
    if (worker_.joinable()) worker_.join();
    const QString url = URL.trimmed();
    if (!isHttpsAddress(url)) {
      // Even an immediate refusal goes through the event queue, so DownloadComplete cannot arrive
      // inside this call.
      finishLater({false, false, QStringLiteral("The address does not use a secure connection (https): %1").arg(url)});
      return;
    }
    if (LocalFile.isEmpty()) {
      finishLater({false, false, QStringLiteral("No file to save the download to")});
      return;
    }
    // The temporary file lives beside the target, so the rename is atomic.
    QByteArray pattern = QFile::encodeName(LocalFile + QStringLiteral(".part-XXXXXX"));
    // mkstemp creates the file and replaces the X's in place, so pattern holds the real name
    // afterwards.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
      finishLater({false, false,
                   QStringLiteral("Cannot create %1: %2").arg(LocalFile, QString::fromLocal8Bit(std::strerror(errno)))});
      return;
    }
    tempPath_ = QFile::decodeName(pattern);
    running_ = true;
    // The worker gets copies, so it never reads the public settings while the owner changes them.
    // The descriptor passes to run, which closes it.
    Params p{url.toUtf8(), QFile::encodeName(CAFile), DownType, MaxLength, MaxSeconds, fd};
    worker_ = std::thread([this, p] { run(p); });
  }

  // Only raises the flag; onWrite and onProgress see it and make curl give up. Raised after the
  // body has arrived but before finish, it still turns the result into a cancel.
  void CancelDownload() override { cancel_ = true; }
  QString errorText() const override { return error_; }
  QString sha256() const override { return sha256_; }
  bool running() const override { return running_; }

 private:
  struct Params {
    QByteArray url;
    QByteArray caFile;
    int downType;
    qint64 maxLength;
    int maxSeconds;
    int fd;
  };

  // Runs on the worker thread.
  void run(Params p) {
    globalInit();
    Outcome out;
    CURL* curl = curl_easy_init();
    char errbuf[CURL_ERROR_SIZE] = {};
    struct curl_slist* headers = nullptr;
    if (!curl) {
      out.error = QStringLiteral("The download could not be prepared");
    } else {
      fd_ = p.fd;
      maxLength_ = p.maxLength;
      written_ = 0;
      hash_.reset();
      announced_ = false;
      lastProgress_ = -1;
      curl_easy_setopt(curl, CURLOPT_URL, p.url.constData());
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
      if (!p.caFile.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, p.caFile.constData());
      // An answer of 400 or above becomes an error code, so the server's error page is not saved
      // as the file.
      curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
      // Keeps curl from using signals for its timeouts, which would not suit a worker thread.
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
      // A stalled server ends the download after a minute without data.
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
      if (p.maxSeconds > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(p.maxSeconds));
      // An announced length over the limit is refused before the body comes;
      // an unannounced one is cut off by onWrite.
      if (p.maxLength > 0) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(p.maxLength));
      curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
      headers = curl_slist_append(headers, p.downType == 0 ? "Cache-Control: no-cache" : "Cache-Control: max-age=0");
      if (p.downType == 0) headers = curl_slist_append(headers, "Pragma: no-cache");
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlDownloader::onWrite);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
      // Without this curl does not call onProgress, and a cancel during a silent spell would go
      // unnoticed.
      curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CurlDownloader::onProgress);
      curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
      curl_easy_setopt(curl, CURLOPT_USERAGENT, "kelmori-update");
      // Lets onWrite ask this transfer for its announced length.
      curlHandle_ = curl;
      const CURLcode rc = curl_easy_perform(curl);
      curlHandle_ = nullptr;
      long status = 0;
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      // Tested first because a cancel makes curl return an ordinary error code, which would
      // otherwise be reported as a failure.
      if (cancel_) {
        out.cancelled = true;
        out.error = QStringLiteral("The download was cancelled");
      } else if (rc == CURLE_OK && writeFailed_.isEmpty()) {
        // The data is flushed before finish renames the file, so the final name does not appear
        // ahead of its contents.
        if (::fsync(p.fd) != 0)
          out.error = QStringLiteral("Cannot write the download: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        else
          out.ok = true;
        out.sha256 = QString::fromLatin1(hash_.result().toHex());
      } else if (!writeFailed_.isEmpty()) {
        // When onWrite stops the transfer, curl knows only that writing failed; this text has the
        // actual reason.
        out.error = writeFailed_;
      } else {
        out.error = describe(rc, status, QString::fromUtf8(errbuf));
      }
      // curl does not copy the header list, so it is freed only after the transfer.
      curl_slist_free_all(headers);
      curl_easy_cleanup(curl);
    }
    ::close(p.fd);
    finishLater(out);
  }

  static QString describe(CURLcode rc, long status, const QString& detail) {
    const QString more = detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(rc)) : detail;
    switch (rc) {
      case CURLE_HTTP_RETURNED_ERROR:
        return QStringLiteral("The server answered %1").arg(status);
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("The server's certificate could not be verified: %1").arg(more);
      // BeginDownload has already refused other schemes, so this comes from a redirect, for
      // example to an http address.
      case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("The server sent the download to an address that is not https: %1").arg(more);
      case CURLE_FILESIZE_EXCEEDED:
        return QStringLiteral("The file is larger than expected");
      case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("The server took too long: %1").arg(more);
      default:
        return QStringLiteral("The download failed: %1").arg(more);
    }
  }

  // Returning a number other than n tells curl to end the transfer with a write error.
  static size_t onWrite(char* data, size_t size, size_t count, void* self) {
    auto* d = static_cast<CurlDownloader*>(self);
    const size_t n = size * count;
    if (d->cancel_) return 0;
    if (!d->announced_) {
      d->announced_ = true;
      curl_off_t length = -1;
      curl_easy_getinfo(d->curlHandle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      const qint64 len = length;
      // FileLength is set on the owner's thread because the owner reads it there. An unknown
      // length comes from curl as -1 and is stored as 0.
      d->post([d, len] {
        d->FileLength = len > 0 ? len : 0;
        emit d->DownloadStateChange(StatusCodeBeginDownloadData, QStringLiteral("Begin download data"));
      });
    }
    // Nothing past the limit is written.
    if (d->maxLength_ > 0 && d->written_ + static_cast<qint64>(n) > d->maxLength_) {
      // With a limit of 1000 and 900 bytes written, a block of 200 would make 1100, so the whole
      // block is dropped.
      d->writeFailed_ = QStringLiteral("The file is larger than expected");
      return 0;
    }
    d->written_ += static_cast<qint64>(n);
    d->hash_.addData(QByteArrayView(data, static_cast<qsizetype>(n)));
    size_t done = 0;
    // write may take only part of a block: if 10000 of 16384 bytes go out, the next round sends
    // the remaining 6384. An interrupted call is simply repeated.
    while (done < n) {
      const ssize_t w = ::write(d->fd_, data + done, n - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        d->writeFailed_ = QStringLiteral("Cannot write the download: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return 0;
      }
      done += static_cast<size_t>(w);
    }
    return n;
  }

  static int onProgress(void* self, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) {
    auto* d = static_cast<CurlDownloader*>(self);
    // A result other than 0 makes curl abort the transfer.
    if (d->cancel_) return 1;
    // curl also calls when nothing new has come; only a changed count is worth a signal.
    if (now != d->lastProgress_ && now > 0) {
      d->lastProgress_ = now;
      const qint64 bytes = now;
      d->post([d, bytes] { emit d->DownloadProgress(bytes); });
    }
    return 0;
  }

  template <class F>
  void post(F&& f) {
    // Queued even when called on the owner's own thread, and Qt drops the call if this object is
    // destroyed first.
    QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::QueuedConnection);
  }

  void finishLater(Outcome out) {
    post([this, out] { finish(out); });
  }

  // Back on the window's thread.
  void finish(const Outcome& out) {
    // Posting the outcome is the worker's last step, so this wait is short. After it, the worker's
    // fields can be touched without a lock.
    if (worker_.joinable()) worker_.join();
    // Cleared before the signal, so a slot of DownloadComplete can call BeginDownload again.
    running_ = false;
    bool ok = out.ok && !cancel_;
    QString error = cancel_ && !out.ok ? QStringLiteral("The download was cancelled") : out.error;
    if (cancel_ && out.ok) error = QStringLiteral("The download was cancelled");
    if (ok && !tempPath_.isEmpty()) {
      if (::rename(QFile::encodeName(tempPath_).constData(), QFile::encodeName(LocalFile).constData()) != 0) {
        ok = false;
        error = QStringLiteral("Cannot save %1: %2").arg(LocalFile, QString::fromLocal8Bit(std::strerror(errno)));
      } else {
        tempPath_.clear();
      }
    }
    // Still set after a failure, a cancel or a failed rename; a successful rename has cleared it.
    if (!tempPath_.isEmpty()) {
      QFile::remove(tempPath_);
      tempPath_.clear();
    }
    // run does not reset this text, so one left here would fail the next download.
    writeFailed_.clear();
    error_ = ok ? QString() : error;
    sha256_ = ok ? out.sha256 : QString();
    // Comes last, when the file, the error text and the digest are all settled for the slots to
    // read.
    emit DownloadComplete(ok);
  }

  std::thread worker_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> running_{false};
  QString error_;
  QString sha256_;
  // Empty when there is no temporary file to remove; used only on the owner's thread.
  QString tempPath_;
  // Worker-thread state.
  int fd_ = -1;
  qint64 maxLength_ = 0;
  qint64 written_ = 0;
  QCryptographicHash hash_{QCryptographicHash::Sha256};
  bool announced_ = false;
  curl_off_t lastProgress_ = -1;
  QString writeFailed_;
  CURL* curlHandle_ = nullptr;
};

}  // namespace

std::unique_ptr<Downloader> Downloader::createReal() { return std::make_unique<CurlDownloader>(); }

}  // namespace platform
