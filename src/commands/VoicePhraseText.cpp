/*
 * Puts a space into the first touching pair of square brackets, then of round ones, so "[a][b][c]"
 * is saved as "[a] [b][c]".
 */
#include "commands/VoicePhraseText.h"

namespace commands {
namespace {

QString replaceFirst(QString text, const QString& find, const QString& with) {
  const qsizetype at = text.indexOf(find);
  if (at >= 0) text.replace(at, find.size(), with);
  return text;
}

}  // namespace

QString normaliseVoicePhrase(const QString& phrase) {
  QString out = replaceFirst(phrase, QStringLiteral("]["), QStringLiteral("] ["));
  return replaceFirst(out, QStringLiteral(")("), QStringLiteral(") ("));
}

}  // namespace commands
