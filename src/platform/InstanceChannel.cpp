#include "platform/InstanceChannel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/EventGuard.h"

namespace platform {
namespace {

// A hand-over larger than this is refused (a command line is far smaller).
constexpr quint32 kMaxFrame = 1u << 20;
// How long a connected peer may take to send its frame.
constexpr int kFrameTimeoutMs = 5000;
// How long a later start keeps trying while the first instance is still
// opening its socket.
constexpr int kConnectPatienceMs = 3000;

QByteArray enc(const QString& s) { return QFile::encodeName(s); }

bool peerIsUs(qintptr fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::getuid();
}

// A folder that must be ours alone: created 0700 when missing, refused
// when it is a link, another user's, or open to others.
void ensurePrivateDir(const QString& path) {
  const QByteArray p = enc(path);
  if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
    throw InstanceChannelError("Cannot create " + p.toStdString() + ": " + std::strerror(errno));
  struct stat st {};
  if (::lstat(p.constData(), &st) != 0)
    throw InstanceChannelError("Cannot examine " + p.toStdString() + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) throw InstanceChannelError(p.toStdString() + " is not a folder");
  if (st.st_uid != ::getuid()) throw InstanceChannelError(p.toStdString() + " belongs to another user");
  if ((st.st_mode & 077) != 0 && ::chmod(p.constData(), 0700) != 0)
    throw InstanceChannelError(p.toStdString() + " is open to other users and cannot be closed");
}

class RealInstanceChannel final : public InstanceChannel {
 public:
  ~RealInstanceChannel() override { release(); }

  bool acquire(const QString& name) override {
    if (lockFd_ >= 0) return true;
    const QString dir = instanceRuntimeDir();
    const QByteArray lockPath = enc(dir + u'/' + name + QStringLiteral(".lock"));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw InstanceChannelError("Cannot open the lock " + lockPath.toStdString() + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK) return false;
      throw InstanceChannelError("Cannot take the lock " + lockPath.toStdString() + ": " + std::strerror(err));
    }
    lockFd_ = fd;
    socketPath_ = dir + u'/' + name + QStringLiteral(".sock");
    return true;
  }

  void release() override {
    stopListening();
    if (lockFd_ >= 0) {
      ::flock(lockFd_, LOCK_UN);
      ::close(lockFd_);
      lockFd_ = -1;
    }
  }

  bool holds() const override { return lockFd_ >= 0; }

  bool listen(Handler handler) override {
    if (lockFd_ < 0) return false;
    stopListening();
    handler_ = std::move(handler);
    // We hold the lock: a socket file left behind is a dead instance's.
    QLocalServer::removeServer(socketPath_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
      server_.reset();
      return false;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(),
                     guardedSlot(QStringLiteral("InstanceChannel.accept"), [this] { accept(); }));
    return true;
  }

  void stopListening() override {
    if (server_) {
      server_->close();
      server_.reset();
    }
    handler_ = nullptr;
  }

  SendResult send(const QString& name, const QByteArray& bytes, int waitMs) override {
    const QString path = instanceRuntimeDir() + u'/' + name + QStringLiteral(".sock");
    QLocalSocket socket;
    QElapsedTimer patience;
    patience.start();
    for (;;) {
      socket.connectToServer(path);
      if (socket.waitForConnected(1000)) break;
      socket.abort();
      // The first instance may hold the lock but not yet listen.
      if (patience.elapsed() > kConnectPatienceMs || !lockHeldByOther(name)) return SendResult::NoReceiver;
      QThread::msleep(50);
    }
    if (!peerIsUs(socket.socketDescriptor())) return SendResult::NoReceiver;
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(bytes.size()), frame.data());
    frame += bytes;
    socket.write(frame);
    if (!socket.waitForBytesWritten(5000)) return SendResult::NoReceiver;
    // The answer comes once the receiver has handled the text.
    socket.waitForReadyRead(waitMs);
    socket.disconnectFromServer();
    return SendResult::Delivered;
  }

 private:
  static bool lockHeldByOther(const QString& name) {
    const QByteArray lockPath = enc(instanceRuntimeDir() + u'/' + name + QStringLiteral(".lock"));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // also drops the lock if we just took it
    return held;
  }

  void accept() {
    while (server_ && server_->hasPendingConnections()) {
      QLocalSocket* s = server_->nextPendingConnection();
      if (!peerIsUs(s->socketDescriptor())) {
        s->abort();
        s->deleteLater();
        continue;
      }
      auto* buffer = new QByteArray;
      QObject::connect(s, &QObject::destroyed, [buffer] { delete buffer; });
      QTimer::singleShot(kFrameTimeoutMs, s, [s] { s->abort(); });
      QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      QObject::connect(s, &QLocalSocket::readyRead, s,
                       guardedSlot(QStringLiteral("InstanceChannel.read"), [this, s, buffer] { read(s, buffer); }));
    }
  }

  void read(QLocalSocket* s, QByteArray* buffer) {
    *buffer += s->readAll();
    if (buffer->size() < 4) return;
    const quint32 len = qFromBigEndian<quint32>(buffer->constData());
    if (len > kMaxFrame) {
      s->abort();
      return;
    }
    if (static_cast<quint32>(buffer->size()) < 4 + len) return;
    const QByteArray text = buffer->mid(4, static_cast<qsizetype>(len));
    QObject::disconnect(s, &QLocalSocket::readyRead, nullptr, nullptr);
    QPointer<QLocalSocket> guard(s);
    if (handler_) {
      Handler h = handler_;  // the handler may stop listening meanwhile
      h(text);
    }
    if (guard) {
      guard->write("K");
      guard->flush();
      guard->disconnectFromServer();
    }
  }

  int lockFd_ = -1;
  QString socketPath_;
  std::unique_ptr<QLocalServer> server_;
  Handler handler_;
};

}  // namespace

namespace {

// The user's own cache folder: $XDG_CACHE_HOME when it is an absolute path,
// else ~/.cache.
QString cacheHome() {
  const QString xdg = QFile::decodeName(qgetenv("XDG_CACHE_HOME"));
  if (xdg.startsWith(u'/')) return xdg;
  QString home = QFile::decodeName(qgetenv("HOME"));
  if (home.isEmpty()) {
    if (const passwd* pw = ::getpwuid(::getuid())) home = QFile::decodeName(pw->pw_dir);
  }
  if (!home.startsWith(u'/')) throw InstanceChannelError("No home folder for the runtime folder (HOME is not set)");
  return home + QStringLiteral("/.cache");
}

// The folder that holds the runtime folder when the session has none: ours,
// and nobody else may rename or replace what is in it.
void ensureOwnParent(const QString& path) {
  const QByteArray p = enc(path);
  if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST && !QDir().mkpath(path))
    throw InstanceChannelError("Cannot create " + p.toStdString() + ": " + std::strerror(errno));
  struct stat st {};
  if (::stat(p.constData(), &st) != 0)
    throw InstanceChannelError("Cannot examine " + p.toStdString() + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) throw InstanceChannelError(p.toStdString() + " is not a folder");
  if (st.st_uid != ::getuid() && st.st_uid != 0)
    throw InstanceChannelError(p.toStdString() + " belongs to another user");
  if ((st.st_mode & 022) != 0 && (st.st_mode & S_ISVTX) == 0)
    throw InstanceChannelError(p.toStdString() + " can be changed by other users");
}

}  // namespace

QString instanceRuntimeDir() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  QString dir;
  if (!runtime.isEmpty()) {
    struct stat st {};
    // Only a session folder that is the user's and that nobody else can
    // write in: in one open to all (mode 1777) another user could have made
    // "kelmori" first.
    if (::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 022) == 0)
      dir = QFile::decodeName(runtime) + QStringLiteral("/kelmori");
  }
  if (dir.isEmpty()) {
    // No usable session runtime folder: a folder in the user's own cache,
    // which no other user can make first (a fixed name in /tmp could be).
    const QString cache = cacheHome();
    ensureOwnParent(cache);
    dir = cache + QStringLiteral("/kelmori-runtime");
  }
  ensurePrivateDir(dir);
  return dir;
}

std::shared_ptr<InstanceChannel> InstanceChannel::createReal() { return std::make_shared<RealInstanceChannel>(); }

}  // namespace platform
