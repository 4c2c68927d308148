#pragma once
// Downloading one file from the network, for the version updater.
//
// Only https addresses are fetched, with the server's certificate and host
// name checked (redirects too stay on https). A server answer of 400 or above
// is a failure, and so is a body longer than MaxLength (refused before a byte
// past the limit is written, whether or not the server announced its length)
// or a download that takes longer than MaxSeconds. The data goes to a temporary file beside LocalFile, which is
// renamed to LocalFile only once the whole body has arrived; a failure or a
// cancel removes the temporary file and leaves LocalFile as it was.
//
// BeginDownload returns at once; the outcome arrives through the signals, on
// the thread that owns the downloader, always after BeginDownload returned.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

class Downloader : public QObject {
  Q_OBJECT
 public:
  // DownloadStateChange's code when the body begins to arrive (FileLength is
  // known from then on when the server announced it).
  static constexpr int StatusCodeBeginDownloadData = 4;

  // What to fetch and where to put it.
  QString URL;
  QString LocalFile;
  // 0: fetch fresh from the server, never from a cache; 1: re-validate any
  // cached copy with the server.
  int DownType = 0;
  // A file of trusted certificate authorities in PEM form instead of the
  // system's (tests); empty: the system's.
  QString CAFile;
  // The largest body accepted, in bytes; 0: no limit.
  qint64 MaxLength = 0;
  // The longest the whole download may take, in seconds; 0: no limit. A
  // server that sends nothing for a minute ends it in any case.
  int MaxSeconds = 0;
  // The announced total length; 0 or less while not announced.
  qint64 FileLength = 0;
  // The free text the window keeps with the control (the updater's state).
  QString Tag;

  virtual void BeginDownload() = 0;
  // Stops the running download; DownloadComplete(false) follows.
  virtual void CancelDownload() = 0;
  // Why the last download failed, in words for the user; empty after success.
  virtual QString errorText() const = 0;
  // The SHA-256 digest of the last download that succeeded, in lowercase
  // hex, computed on the worker thread as the body arrived (the file need not
  // be read again); empty otherwise.
  virtual QString sha256() const = 0;
  virtual bool running() const = 0;

  static std::unique_ptr<Downloader> createReal();

 signals:
  void DownloadProgress(qint64 CurDownloadedBytes);
  void DownloadStateChange(int CurState, const QString& StateStr);
  void DownloadComplete(bool DownloadSuccess);
};

// True when the address uses https (scheme compared without regard to case).
bool isHttpsAddress(const QString& url);

}  // namespace platform
