#pragma once
// The real kelmori started with an in-program test script, ready to hear
// phrases: no set-up pass, continuous listening re-armed every 8 seconds, no
// idle chatter or mail check.
#include <QFile>

#include "../../character/support/KelmoriRun.h"
#include "platform/IniFile.h"

namespace automation_e2e {

inline QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the script beside the settings file and starts the program with it.
inline bool startScripted(kelmori_run::KelmoriRun& run, const QString& display, const QByteArray& script) {
  const QString path = run.home() + QStringLiteral("/panel-script.txt");
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(script) != script.size()) return false;
  f.close();
  platform::IniFile(run.ini()).apply({{"Setup", "RunSetup", "1"},
                                      {"Setup", "listenalways", "1"},
                                      {"Setup", "listeninterval", "8000"},
                                      {"Setup", "personality", "0"},
                                      {"Setup", "checkmails", "0"}});
  qputenv("KELMORI_PANEL_SCRIPT", path.toLocal8Bit());
  const bool started = run.start(display);
  qunsetenv("KELMORI_PANEL_SCRIPT");
  return started;
}

// Says the phrase right after listening is switched on again, until
// effect() holds (the recogniser may miss a synthetic utterance now and
// then; at most four tries).
template <class Effect>
bool sayUntil(kelmori_run::KelmoriRun& run, const QString& phrase, Effect effect) {
  static int utterance = 0;
  for (int i = 0; i < 4; ++i) {
    const int from = run.logLines().size();
    if (!run.waitFor([&] { return run.find({QStringLiteral("\tListen\ton\ttrue")}, from) >= 0; }, 40000)) return false;
    if (!run.say(phrase, QStringLiteral("%1-utterance").arg(++utterance, 3, 10, QLatin1Char('0')))) return false;
    if (run.waitFor([&] { return effect(from); }, 20000, 50)) return true;
  }
  return false;
}

}  // namespace automation_e2e
