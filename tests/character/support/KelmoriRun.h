#pragma once
// The real kelmori for end-to-end tests and benchmarks: a private Xvfb
// (-displayfd, so parallel runs never collide), a program folder with the
// shipped files and characters, private runtime and config folders, and the
// character request log to watch.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../../common/Xvfb.h"

namespace kelmori_run {

// kelmori's display: 1024x768 leaves room for the character and its windows.
class XvfbServer : public testx::XvfbServer {
 public:
  explicit XvfbServer(const char* screen = "1024x768x24") : testx::XvfbServer(screen) {}
};

// Speaks text into a 16 kHz mono 16-bit WAV file; the file appears whole.
inline bool makeSpeechWav(const QString& text, const QString& path) {
  const QString raw = path + QStringLiteral(".espeak");
  const QString part = path + QStringLiteral(".part");
  if (QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en-us"),
                                                      QStringLiteral("-s"), QStringLiteral("150"),
                                                      QStringLiteral("-w"), raw, text}) != 0)
    return false;
  const int rc = QProcess::execute(QStringLiteral("sox"),
                                   {raw, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                                    QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
                                    QStringLiteral("-t"), QStringLiteral("wav"), part});
  QFile::remove(raw);
  if (rc != 0) return false;
  QFile::remove(path);
  return QFile::rename(part, path);
}

inline void copyFolder(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QString& f : QDir(from).entryList(QDir::Files)) QFile::copy(from + u'/' + f, to + u'/' + f);
  for (const QString& d : QDir(from).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    copyFolder(from + u'/' + d, to + u'/' + d);
}

// One run of the program.
class KelmoriRun {
 public:
  // program: the kelmori binary; dataFolder: the shipped data files (the
  // program folder's contents), copied into a private program folder.
  KelmoriRun(const QString& program, const QString& dataFolder) : program_(program) {
    ::chmod(QFile::encodeName(runtime_.path()).constData(), 0700);
    copyFolder(dataFolder, home_.path());
    // Installed already: the post-installer is not started.
    QFile f(home_.path() + QStringLiteral("/install.dat"));
    if (f.open(QIODevice::WriteOnly)) f.write("tester\r\n");
    QDir().mkpath(audio());
  }
  ~KelmoriRun() {
    if (proc_ && proc_->state() != QProcess::NotRunning) {
      proc_->kill();
      proc_->waitForFinished(5000);
    }
  }

  // Variables added to (or replacing) the program's environment at start.
  void addEnvironment(const QProcessEnvironment& extra) { extra_ = extra; }

  QString home() const { return home_.path(); }
  QString ini() const { return home_.path() + QStringLiteral("/kelmori.ini"); }
  QString log() const { return home_.path() + QStringLiteral("/agent.log"); }
  QString audio() const { return home_.path() + QStringLiteral("/audio-in"); }

  bool start(const QString& display, const QStringList& arguments = {}) {
    proc_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELMORI_HOME"), home_.path());
    env.insert(QStringLiteral("KELMORI_AGENT_LOG"), log());
    env.insert(QStringLiteral("KELMORI_AUDIO_IN"), audio());
    env.insert(QStringLiteral("KELMORI_LAUNCH_LOG"), home_.path() + QStringLiteral("/launch.log"));
    env.insert(QStringLiteral("KELMORI_POWER"), QStringLiteral("log"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), config_.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), config_.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    for (const QString& k : extra_.keys()) env.insert(k, extra_.value(k));
    proc_->setProcessEnvironment(env);
    proc_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc_->setStandardOutputFile(QProcess::nullDevice());
    timer_.start();
    proc_->start(program_, arguments);
    return proc_->waitForStarted(10000);
  }

  QProcess* process() const { return proc_.get(); }
  qint64 elapsed() const { return timer_.elapsed(); }

  QStringList logLines() const {
    QFile f(log());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }

  // Waits (handling events) until pred() holds or the time is up.
  template <class Pred>
  bool waitFor(Pred pred, int ms, int stepMs = 10) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
      if (t.elapsed() > ms) return false;
      if (proc_ && proc_->state() == QProcess::NotRunning) return pred();
      QCoreApplication::processEvents(QEventLoop::AllEvents, stepMs);
      QThread::msleep(stepMs);
    }
    return true;
  }

  // Index of the first log line from `from` on that contains every part.
  int find(const QStringList& parts, int from = 0) const {
    const QStringList lines = logLines();
    for (int i = from; i < lines.size(); ++i) {
      bool all = true;
      for (const QString& p : parts) all = all && lines[i].contains(p);
      if (all) return i;
    }
    return -1;
  }

  // Drops a WAV file of the spoken text into the audio folder.
  bool say(const QString& text, const QString& name) {
    const QString tmp = home_.path() + u'/' + name + QStringLiteral(".tmp.wav");
    if (!makeSpeechWav(text, tmp)) return false;
    return QFile::rename(tmp, audio() + u'/' + name + QStringLiteral(".wav"));
  }

  // Says the text right after listening is switched on again (false when it
  // did not come back within 30 s, or the speech could not be made).
  bool sayWhenListening(const QString& text) {
    const int before = int(logLines().size());
    if (!waitFor([&] { return find({QStringLiteral("\tListen\ton\ttrue")}, before) >= 0; }, 30000)) return false;
    return say(text, QStringLiteral("%1-utterance").arg(++utterances_, 3, 10, QLatin1Char('0')));
  }

  // Says the text (as sayWhenListening) until effect() holds: a phrase the
  // recogniser missed is said again, `tries` times in all.
  template <class Effect>
  bool sayUntil(const QString& text, Effect effect, int tries = 4) {
    for (int i = 0; i < tries; ++i) {
      if (!sayWhenListening(text)) return false;
      if (waitFor(effect, 15000, 50)) return true;
    }
    return false;
  }

 private:
  QString program_;
  QTemporaryDir home_;
  QTemporaryDir runtime_;
  QTemporaryDir config_;
  QProcessEnvironment extra_;
  std::unique_ptr<QProcess> proc_;
  QElapsedTimer timer_;
  int utterances_ = 0;
};

}  // namespace kelmori_run
