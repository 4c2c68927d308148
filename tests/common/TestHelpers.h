#pragma once
// Small helpers shared by the test programs.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <initializer_list>

namespace testing_support {

// Sets an environment variable for its lifetime; the old value (or its
// absence) comes back at the end.
class EnvGuard {
 public:
  EnvGuard(const char* name, const QByteArray& value)
      : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value);
  }
  EnvGuard(const char* name, const QString& value) : EnvGuard(name, value.toLocal8Bit()) {}
  ~EnvGuard() {
    if (had_) qputenv(name_, old_);
    else qunsetenv(name_);
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* name_;
  QByteArray old_;
  bool had_;
};

// "<tool> is missing" for the first of the programs a test needs that is
// not installed, or "" when all are.
inline QString missingTool(std::initializer_list<const char*> tools) {
  for (const char* t : tools)
    if (QStandardPaths::findExecutable(QString::fromLatin1(t)).isEmpty())
      return QString::fromLatin1(t) + QStringLiteral(" is missing");
  return {};
}

// Runs the event loop (deferred deletes included) until done() or `ms`
// milliseconds have passed; true when done.
inline bool pumpUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(5);
  }
  return true;
}

inline QByteArray readAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

inline void writeAll(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(bytes);
}

// A temporary program folder, installed as $KELMORI_HOME for its lifetime,
// optionally filled with the shipped data files.
class ProgramFolder {
 public:
  explicit ProgramFolder(bool withShippedFiles = true) {
    if (withShippedFiles) {
      // Every shipped file, sub-folders (Chars/, scripts/, …) included.
      const QString src = QStringLiteral(KELMORI_SOURCE_DIR "/data");
      QDirIterator it(src, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString from = it.next();
        const QString to = file(QDir(src).relativeFilePath(from));
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile::copy(from, to);
      }
      QDir().mkpath(file(QStringLiteral("scripts")));
    }
  }
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.path() + u'/' + name; }

 private:
  QTemporaryDir dir_;
  EnvGuard home_{"KELMORI_HOME", dir_.path().toLocal8Bit()};
};

}  // namespace testing_support
