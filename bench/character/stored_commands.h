#pragma once
// Stored commands of every kind for the benchmarks that start the real
// kelmori (programs run /bin/true), each with its own phrase
// (speech_support::manyPhrases: "open calendar", "close mail", ...).
#include <QString>
#include <QStringList>

#include "../../tests/agent/support/speech_corpus.h"
#include "commands/CommandStore.h"

namespace bench_commands {

// Stored command number i is named "cmd" + i in five digits; it is a program
// when i % 4 == 0.
inline QString storedName(int i) { return QStringLiteral("cmd%1").arg(i, 5, 10, QLatin1Char('0')); }

// `total` commands; `unknown`: the share with an unknown one-word name.
inline QStringList storeCommands(const QString& ini, int total, double unknown = 0) {
  const QStringList phrases = speech_support::manyPhrases(total, unknown);
  commands::CommandStore store(ini);
  for (int i = 0; i < total; ++i) {
    const QString& phrase = phrases[i];
    const QString name = storedName(i);
    switch (i % 4) {
      case 0:
        store.append(commands::Section::Programs, {name, QStringLiteral("/bin/true"), phrase, QStringLiteral("False")});
        break;
      case 1:
        store.append(commands::Section::WebSites, {name, QStringLiteral("https://example.org/") + name, phrase});
        break;
      case 2:
        store.append(commands::Section::Retorio,
                     {name, QStringLiteral("Done: ") + phrase, QStringLiteral("False"), QStringLiteral("RestPose"),
                      QStringLiteral("65535"), QStringLiteral("180"), QStringLiteral("156")});
        break;
      default:
        store.append(commands::Section::SendKeys, {name, QStringLiteral("^c"), phrase, QStringLiteral("False")});
        break;
    }
  }
  return phrases;
}

}  // namespace bench_commands
