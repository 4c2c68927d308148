#pragma once
// Pressing keys in a real program's windows under a private Xvfb, the way a
// user would: the window is found by its title (xdotool), given the keyboard
// focus and sent keys through XTest.
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "TestHelpers.h"

namespace xdo {

inline QStringList run(const QString& display, const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display);
  p.setProcessEnvironment(env);
  p.start("xdotool", args);
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished(2000);
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The visible windows whose title is exactly `title`.
inline QStringList windows(const QString& display, const QString& title) {
  return run(display, {"search", "--onlyvisible", "--name", u'^' + QRegularExpression::escape(title) + u'$'});
}

// Waits for a visible window titled `title` other than those in `except`;
// its id, or empty when none came.
inline QString waitWindow(const QString& display, const QString& title, const QStringList& except = {}, int ms = 60000) {
  QString found;
  testing_support::pumpUntil(
      [&] {
        for (const QString& w : windows(display, title))
          if (!except.contains(w)) found = w;
        return !found.isEmpty();
      },
      ms);
  return found;
}

// Gives the window the keyboard focus and presses the keys.
inline void press(const QString& display, const QString& window, const QStringList& keys) {
  run(display, {"windowfocus", "--sync", window});
  run(display, QStringList{"key", "--delay", "50"} + keys);
}

}  // namespace xdo
