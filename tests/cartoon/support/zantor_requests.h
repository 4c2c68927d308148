#pragma once
// What a four-step cartoon script makes Zantor's Peedy do, and a check that
// the character request log holds those requests in that order.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zantor_support {

// Peedy greets, moves to 100, 40, speaks and hides.
inline QByteArray fourStepScript() {
  return "Peedy\r\nAction\r\nGreet\r\nPeedy\r\nMoveToPoint\r\n100, 40\r\n"
         "Peedy\r\nSpeak\r\nHello from the cartoon\r\nPeedy\r\nAction\r\nHide\r\n";
}

// The beginnings of the log lines the script gives, in order (Zantor's
// characters are "Character", "Character2" and "Character3").
inline QStringList fourStepRequests() {
  return {QStringLiteral("Character\tPeedy\tLoad"),        QStringLiteral("Character2\tMerlin\tLoad"),
          QStringLiteral("Character3\tGenie\tLoad"),       QStringLiteral("Character\tPeedy\tShow"),
          QStringLiteral("Character\tPeedy\tPlay\tGreet"), QStringLiteral("Character\tPeedy\tMoveTo\t100,40"),
          QStringLiteral("Character\tPeedy\tSpeak\tHello from the cartoon"), QStringLiteral("Character\tPeedy\tHide")};
}

// The first expected request the log lines lack (in order, other lines
// between them allowed); empty when all are there.
inline QString firstMissing(const QStringList& lines, const QStringList& expected) {
  int at = 0;
  for (const QString& line : lines)
    if (at < expected.size() && line.startsWith(expected[at])) ++at;
  return at < expected.size() ? expected[at] : QString();
}

}  // namespace zantor_support
