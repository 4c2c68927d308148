// The single-instance lock and the hand-over socket, with real processes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <cstdio>
#include <cstring>
#include <thread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <optional>

#include "TestHelpers.h"
#include "platform/InstanceChannel.h"

namespace {

using platform::InstanceChannel;
const QString kName = QStringLiteral("kelmori_APPLICATION_MUTEX");

// The other process: holds the lock (and listens, unless told not to) and
// prints every text it receives, hex-encoded, one per line.
TEST(InstanceChild, Run) {
  const QByteArray mode = qgetenv("KELMORI_TEST_INSTANCE_MODE");
  if (mode.isEmpty()) GTEST_SKIP() << "runs only as the other instance of the instance tests";
  auto ch = InstanceChannel::createReal();
  if (!ch->acquire(kName)) {
    std::puts("BUSY");
    std::fflush(stdout);
    return;
  }
  if (mode == "listen") {
    ch->listen([](const QByteArray& b) {
      std::printf("GOT %s\n", b.toHex().constData());
      std::fflush(stdout);
    });
  }
  std::puts("READY");
  std::fflush(stdout);
  QCoreApplication::exec();
}

class InstanceChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid());
    ::chmod(QFile::encodeName(runtime_.path()).constData(), 0700);
    runtimeEnv_.emplace("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
  }
  void TearDown() override {
    for (auto& p : children_) {
      p->kill();
      p->waitForFinished(5000);
    }
    runtimeEnv_.reset();
  }

  QProcess* startChild(const char* mode, QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) {
    auto p = std::make_unique<QProcess>();
    env.insert(QStringLiteral("KELMORI_TEST_INSTANCE_MODE"), QString::fromLatin1(mode));
    p->setProcessEnvironment(env);
    p->setStandardErrorFile(QProcess::nullDevice());
    p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=InstanceChild.Run")});
    children_.push_back(std::move(p));
    return children_.back().get();
  }

  // The child's next answer (READY, BUSY or GOT ...), skipping the test
  // runner's own lines.
  static QString readLine(QProcess* p, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
      while (!p->canReadLine() && t.elapsed() < timeoutMs) p->waitForReadyRead(50);
      const QString line = QString::fromUtf8(p->readLine()).trimmed();
      if (line == QLatin1String("READY") || line == QLatin1String("BUSY") || line.startsWith(QLatin1String("GOT ")))
        return line;
    }
    return {};
  }

  QTemporaryDir runtime_;
  std::optional<testing_support::EnvGuard> runtimeEnv_;
  std::vector<std::unique_ptr<QProcess>> children_;
};

TEST_F(InstanceChannelTest, SecondStartHandsItsTextOverWhole) {
  QProcess* first = startChild("listen");
  ASSERT_EQ(readLine(first), QStringLiteral("READY"));
  auto me = InstanceChannel::createReal();
  EXPECT_FALSE(me->acquire(kName));
  // Blanks, tabs, characters outside ASCII and far more than 255 bytes.
  const QByteArray text = (QStringLiteral("123\t2026-12-17 10:00:00\t/tmp/a b\tc/\u00e4\u00f6 ") +
                           QString(600, u'x') + QStringLiteral(".txt"))
                              .toUtf8();
  EXPECT_EQ(me->send(kName, text, 10000), InstanceChannel::SendResult::Delivered);
  EXPECT_EQ(readLine(first), QStringLiteral("GOT ") + QString::fromLatin1(text.toHex()));
  // The same text again arrives again.
  EXPECT_EQ(me->send(kName, text, 10000), InstanceChannel::SendResult::Delivered);
  EXPECT_EQ(readLine(first), QStringLiteral("GOT ") + QString::fromLatin1(text.toHex()));
}

TEST_F(InstanceChannelTest, TheLockEndsWithItsProcessAndTheNextStartIsFirst) {
  QProcess* first = startChild("listen");
  ASSERT_EQ(readLine(first), QStringLiteral("READY"));
  auto me = InstanceChannel::createReal();
  EXPECT_FALSE(me->acquire(kName));
  first->kill();  // no clean-up at all: the socket file stays behind
  first->waitForFinished(5000);
  ASSERT_TRUE(me->acquire(kName));
  QList<QByteArray> got;
  ASSERT_TRUE(me->listen([&](const QByteArray& b) { got << b; }));
  // A third start now reaches us.
  QProcess* third = startChild("listen");
  EXPECT_EQ(readLine(third), QStringLiteral("BUSY"));
  // release() lets the next start become the first instance.
  me->release();
  QProcess* fourth = startChild("listen");
  EXPECT_EQ(readLine(fourth), QStringLiteral("READY"));
}

TEST_F(InstanceChannelTest, LockHeldButNobodyListeningIsNoReceiver) {
  QProcess* first = startChild("lockonly");
  ASSERT_EQ(readLine(first), QStringLiteral("READY"));
  auto me = InstanceChannel::createReal();
  EXPECT_FALSE(me->acquire(kName));
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(me->send(kName, "x\ty\tz", 10000), InstanceChannel::SendResult::NoReceiver);
  EXPECT_LT(t.elapsed(), 8000);
}

TEST_F(InstanceChannelTest, NoInstanceAtAllIsNoReceiverAtOnce) {
  auto me = InstanceChannel::createReal();
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(me->send(kName, "x", 10000), InstanceChannel::SendResult::NoReceiver);
  EXPECT_LT(t.elapsed(), 2000);
}

TEST_F(InstanceChannelTest, RuntimeFolderIsPrivate) {
  const QString dir = platform::instanceRuntimeDir();
  EXPECT_EQ(dir, runtime_.path() + QStringLiteral("/kelmori"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Opened to others by someone: closed again.
  ::chmod(QFile::encodeName(dir).constData(), 0755);
  platform::instanceRuntimeDir();
  ::stat(QFile::encodeName(dir).constData(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A link in its place is refused.
  QDir(dir).removeRecursively();
  QTemporaryDir elsewhere;
  ASSERT_TRUE(QFile::link(elsewhere.path(), dir));
  EXPECT_THROW(platform::instanceRuntimeDir(), platform::InstanceChannelError);
  EXPECT_THROW(InstanceChannel::createReal()->acquire(kName), platform::InstanceChannelError);
}

struct RuntimeCase {
  const char* name;
  const char* runtime;  // XDG_RUNTIME_DIR: "ours", "open to all", "a file", "missing", "" (none)
  const char* cache;    // XDG_CACHE_HOME: "ours", "relative", "" (none)
  const char* expect;   // "runtime", "cache" or "home": where the folder is
};

// Where the lock and the socket live: the session's runtime folder when it
// is the user's, else a folder in the user's own cache, never /tmp.
TEST_F(InstanceChannelTest, RuntimeFolderChoice) {
  const RuntimeCase cases[] = {
      {"session folder", "ours", "ours", "runtime"},
      {"no session folder", "", "ours", "cache"},
      {"no session folder, no cache setting", "", "", "home"},
      {"a relative cache setting is ignored", "", "relative", "home"},
      {"session folder is a file", "a file", "ours", "cache"},
      {"session folder is missing", "missing", "", "home"},
      // Ours, but others may write in it (mode 1777) and another user made
      // "kelmori" in it first: the private folder in the cache instead of
      // a start refused for good.
      {"session folder open to all, another user's kelmori in it", "open to all", "ours", "cache"},
  };
  for (const RuntimeCase& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir runtime, cache, home;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    QByteArray runtimeValue;
    if (qstrcmp(c.runtime, "ours") == 0) runtimeValue = QFile::encodeName(runtime.path());
    if (qstrcmp(c.runtime, "open to all") == 0) {
      runtimeValue = QFile::encodeName(runtime.path());
      ::chmod(runtimeValue.constData(), 01777);
      const QByteArray theirs = runtimeValue + "/kelmori";
      ASSERT_EQ(::mkdir(theirs.constData(), 0700), 0);
      ASSERT_EQ(::chown(theirs.constData(), 65534, 65534), 0);
    }
    if (qstrcmp(c.runtime, "a file") == 0) {
      testing_support::writeAll(runtime.path() + QStringLiteral("/file"), "x");
      runtimeValue = QFile::encodeName(runtime.path() + QStringLiteral("/file"));
    }
    if (qstrcmp(c.runtime, "missing") == 0) runtimeValue = QFile::encodeName(runtime.path() + QStringLiteral("/gone"));
    QByteArray cacheValue;
    if (qstrcmp(c.cache, "ours") == 0) cacheValue = QFile::encodeName(cache.path() + QStringLiteral("/c"));
    if (qstrcmp(c.cache, "relative") == 0) cacheValue = "relative/cache";
    testing_support::EnvGuard r("XDG_RUNTIME_DIR", runtimeValue);
    testing_support::EnvGuard x("XDG_CACHE_HOME", cacheValue);
    testing_support::EnvGuard h("HOME", QFile::encodeName(home.path()));

    const QString want = qstrcmp(c.expect, "runtime") == 0 ? runtime.path() + QStringLiteral("/kelmori")
                         : qstrcmp(c.expect, "cache") == 0 ? cache.path() + QStringLiteral("/c/kelmori-runtime")
                                                           : home.path() + QStringLiteral("/.cache/kelmori-runtime");
    EXPECT_EQ(platform::instanceRuntimeDir(), want);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(want).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // The lock is taken there, and given back.
    auto ch = InstanceChannel::createReal();
    ASSERT_TRUE(ch->acquire(kName));
    EXPECT_TRUE(QFile::exists(want + u'/' + kName + QStringLiteral(".lock")));
    ch->release();
  }
}

// A cache folder that others can change, or that is another user's, is not
// used: the start says why instead of trusting it.
TEST_F(InstanceChannelTest, AnUnsafeCacheFolderIsRefused) {
  QTemporaryDir home;
  testing_support::EnvGuard r("XDG_RUNTIME_DIR", QByteArray());
  testing_support::EnvGuard x("XDG_CACHE_HOME", QByteArray());
  testing_support::EnvGuard h("HOME", QFile::encodeName(home.path()));
  const QByteArray cache = QFile::encodeName(home.path() + QStringLiteral("/.cache"));
  ASSERT_EQ(::mkdir(cache.constData(), 0700), 0);
  auto refused = [](const char* why) {
    try {
      platform::instanceRuntimeDir();
      ADD_FAILURE() << "accepted";
    } catch (const platform::InstanceChannelError& e) {
      EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
    }
  };
  ::chmod(cache.constData(), 0777);
  refused("can be changed by other users");
  // With the sticky bit others cannot rename what is ours: accepted.
  ::chmod(cache.constData(), 01777);
  EXPECT_EQ(platform::instanceRuntimeDir(), home.path() + QStringLiteral("/.cache/kelmori-runtime"));
  ::chmod(cache.constData(), 0700);
  if (::getuid() == 0) {
    ASSERT_EQ(::chown(cache.constData(), 65534, 65534), 0);
    refused("belongs to another user");
    ASSERT_EQ(::chown(cache.constData(), 0, 0), 0);
  }
  // The folder itself replaced by a link: refused too.
  const QString dir = home.path() + QStringLiteral("/.cache/kelmori-runtime");
  QDir(dir).removeRecursively();
  QTemporaryDir elsewhere;
  ASSERT_TRUE(QFile::link(elsewhere.path(), dir));
  refused("is not a folder");
}

// Two real starts without a session runtime folder find each other.
TEST_F(InstanceChannelTest, WithoutASessionRuntimeFolderTwoStartsMeetInTheUsersCache) {
  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  env.remove(QStringLiteral("XDG_CACHE_HOME"));
  env.insert(QStringLiteral("HOME"), home.path());
  QProcess* first = startChild("listen", env);
  ASSERT_EQ(readLine(first), QStringLiteral("READY"));
  testing_support::EnvGuard r("XDG_RUNTIME_DIR", QByteArray());
  testing_support::EnvGuard x("XDG_CACHE_HOME", QByteArray());
  testing_support::EnvGuard h("HOME", QFile::encodeName(home.path()));
  auto me = InstanceChannel::createReal();
  EXPECT_FALSE(me->acquire(kName));
  EXPECT_EQ(me->send(kName, "1\t2\t/a b", 10000), InstanceChannel::SendResult::Delivered);
  EXPECT_EQ(readLine(first), QStringLiteral("GOT ") + QString::fromLatin1(QByteArray("1\t2\t/a b").toHex()));
  EXPECT_TRUE(QFile::exists(home.path() + QStringLiteral("/.cache/kelmori-runtime/") + kName + QStringLiteral(".sock")));
}

// Raw frames straight to the socket.
int connectRaw(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray p = QFile::encodeName(path);
  std::memcpy(addr.sun_path, p.constData(), static_cast<size_t>(p.size()));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
}

TEST_F(InstanceChannelTest, OversizedOrForeignFramesAreRefusedAndTheServerGoesOn) {
  auto me = InstanceChannel::createReal();
  ASSERT_TRUE(me->acquire(kName));
  QList<QByteArray> got;
  ASSERT_TRUE(me->listen([&](const QByteArray& b) { got << b; }));
  const QString sock = platform::instanceRuntimeDir() + u'/' + kName + QStringLiteral(".sock");

  // A frame that claims 2 GiB.
  int fd = connectRaw(sock);
  ASSERT_GE(fd, 0);
  const unsigned char huge[4] = {0x80, 0, 0, 0};
  ASSERT_EQ(::write(fd, huge, 4), 4);
  pump(300);
  ::close(fd);
  EXPECT_TRUE(got.isEmpty());

  if (::getuid() == 0) {
    // Another user (only a test running as root can be one): even with the
    // folder and the socket opened to everybody, the peer check refuses it.
    ::chmod(QFile::encodeName(runtime_.path()).constData(), 0711);
    ::chmod(QFile::encodeName(platform::instanceRuntimeDir()).constData(), 0711);
    ::chmod(QFile::encodeName(sock).constData(), 0777);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::setuid(65534) != 0) ::_exit(2);
      const int c = connectRaw(sock);
      if (c < 0) ::_exit(3);
      const char frame[] = {0, 0, 0, 5, 'a', '\t', 'b', '\t', 'c'};
      if (::write(c, frame, sizeof frame) != sizeof frame) ::_exit(4);
      char answer = 0;
      const ssize_t n = ::read(c, &answer, 1);
      ::_exit(n == 1 ? 5 : 0);  // 0: dropped without an answer
    }
    int status = -1;
    QElapsedTimer t;
    t.start();
    while (::waitpid(pid, &status, WNOHANG) == 0 && t.elapsed() < 10000) pump(20);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(got.isEmpty());
    ::chmod(QFile::encodeName(runtime_.path()).constData(), 0700);
    ::chmod(QFile::encodeName(platform::instanceRuntimeDir()).constData(), 0700);
  }

  // A proper frame still arrives.
  auto other = InstanceChannel::createReal();
  QByteArray answer;
  // The sender blocks until handled: send from a thread, pump events here.
  std::thread sender([&] { other->send(kName, "1\t2\t3", 5000); });
  QElapsedTimer t;
  t.start();
  while (got.isEmpty() && t.elapsed() < 10000) pump(20);
  sender.join();
  ASSERT_EQ(got.size(), 1);
  EXPECT_EQ(got[0], QByteArray("1\t2\t3"));
}

}  // namespace
