#pragma once
// Small helpers shared by the test programs.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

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
    old_ = qgetenv("KELMORI_HOME");
    hadOld_ = qEnvironmentVariableIsSet("KELMORI_HOME");
    qputenv("KELMORI_HOME", dir_.path().toLocal8Bit());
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
  ~ProgramFolder() {
    if (hadOld_) qputenv("KELMORI_HOME", old_);
    else qunsetenv("KELMORI_HOME");
  }
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.path() + u'/' + name; }

 private:
  QTemporaryDir dir_;
  QByteArray old_;
  bool hadOld_ = false;
};

}  // namespace testing_support
