#pragma once
// A private X server and a window that records the keys it receives, for the
// tests and the benchmark that send real key events.
//
// XvfbServer starts its own Xvfb on a free display (-displayfd), so parallel
// test programs never collide. KeyReceiver is a small Qt window (run in a
// child process on the xcb platform) that prints one line per key it gets:
// the typed text, or the key in angle brackets ("<Tab>", "<Ctrl+Shift+A>").
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QKeySequence>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "../common/Xvfb.h"

namespace keytest {

// The key tests' display: 640x480 is enough for the receiver window.
class XvfbServer : public testx::XvfbServer {
 public:
  XvfbServer() : testx::XvfbServer("640x480x24") {}
};

// Modifier keys (Shift, Ctrl, Alt, AltGr ...) that are down on the display.
inline QStringList heldModifiers(Display* dpy) {
  QStringList held;
  char keys[32];
  XQueryKeymap(dpy, keys);
  XModifierKeymap* mm = XGetModifierMapping(dpy);
  for (int i = 0; i < 8 * mm->max_keypermod; ++i) {
    const KeyCode k = mm->modifiermap[i];
    if (k && (keys[k / 8] & (1 << (k % 8))) && i / mm->max_keypermod != 1 && i / mm->max_keypermod != 4)
      held << QStringLiteral("keycode %1 (modifier %2)").arg(k).arg(i / mm->max_keypermod);
  }
  XFreeModifiermap(mm);
  return held;
}

// Keycodes that carry any symbol.
inline int mappedKeycodes(Display* dpy) {
  int minK = 0, maxK = 0, per = 0;
  XDisplayKeycodes(dpy, &minK, &maxK);
  KeySym* syms = XGetKeyboardMapping(dpy, static_cast<KeyCode>(minK), maxK - minK + 1, &per);
  int n = 0;
  for (int k = 0; k <= maxK - minK; ++k)
    for (int j = 0; j < per; ++j)
      if (syms[k * per + j] != NoSymbol) {
        ++n;
        break;
      }
  XFree(syms);
  return n;
}

// The window of the child process.
class KeyReceiver : public QWidget {
 public:
  KeyReceiver() {
    setWindowTitle(QStringLiteral("key receiver"));
    resize(300, 100);
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    const int key = e->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
        key == Qt::Key_AltGr || key == Qt::Key_unknown)
      return;
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const QString text = e->text();
    QString token;
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier)) && !text.isEmpty() && text[0].unicode() >= 0x20 &&
        text[0].unicode() != 0x7f) {
      token = text;
    } else {
      Qt::KeyboardModifiers shown = mods;
      if (!(mods & (Qt::ControlModifier | Qt::AltModifier))) shown = Qt::NoModifier;
      token = u'<' + QKeySequence(QKeyCombination(shown, static_cast<Qt::Key>(key))).toString() + u'>';
    }
    const QByteArray line = (token.toUtf8().toHex() + '\n');
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
  }
};

// Runs the receiver window until killed; prints "READY" once it has the
// keyboard focus.
inline int runReceiver() {
  KeyReceiver w;
  w.show();
  w.activateWindow();
  w.raise();
  QTimer poll;
  bool said = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!said && w.isActiveWindow()) {
      said = true;
      std::fputs("READY\n", stdout);
      std::fflush(stdout);
    } else if (!said) {
      w.activateWindow();
    }
  });
  poll.start(20);
  return QCoreApplication::exec();
}

// The parent's side: starts the receiver process and reads its tokens.
class ReceiverProcess {
 public:
  ReceiverProcess(const QString& program, const QStringList& args, const QString& display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("KELMORI_TEST_KEY_RECEIVER"), QStringLiteral("1"));
    proc_.setProcessEnvironment(env);
    proc_.setProcessChannelMode(QProcess::SeparateChannels);
    proc_.setStandardErrorFile(QProcess::nullDevice());
    proc_.start(program, args);
  }
  ~ReceiverProcess() {
    proc_.kill();
    proc_.waitForFinished(5000);
  }

  // Waits for a line; false on timeout.
  bool nextLine(QString* out, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!proc_.canReadLine()) {
      if (t.elapsed() > timeoutMs || proc_.state() == QProcess::NotRunning) return false;
      proc_.waitForReadyRead(20);
      QCoreApplication::processEvents();
    }
    *out = QString::fromUtf8(proc_.readLine()).trimmed();
    return true;
  }

  bool waitReady(int timeoutMs) {
    QString line;
    while (nextLine(&line, timeoutMs))
      if (line == QLatin1String("READY")) return true;
    return false;
  }

  // Tokens up to (not including) the sentinel token.
  bool tokensUntil(const QString& sentinel, QStringList* tokens, int timeoutMs) {
    QString line;
    while (nextLine(&line, timeoutMs)) {
      const QString token = QString::fromUtf8(QByteArray::fromHex(line.toLatin1()));
      if (token == sentinel) return true;
      tokens->append(token);
    }
    return false;
  }

 private:
  QProcess proc_;
};

// Runs the event loop for a while (timers of the code under test fire).
inline void pumpFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
}

}  // namespace keytest
