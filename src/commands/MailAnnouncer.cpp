// The mail announcer.
#include "commands/MailAnnouncer.h"

#include "agent/SpeechText.h"
#include "character/Form1.h"
#include "commands/Dispatcher.h"
#include "core/ErrorReport.h"
#include "platform/MailClient.h"
#include "platform/Service.h"

namespace commands {
namespace {

using character::Form1;

// The failure last recorded; empty after a check that worked.
QString& lastFailure() {
  static QString text;
  return text;
}

void noteFailure(const QString& error) {
  if (lastFailure() == error) return;
  lastFailure() = error;
  core::appendErrorRecord(QStringLiteral("Form1.checkmailnow: the mail check failed: %1").arg(error));
}

}  // namespace

void checkmailnow(Form1& w) {
  const platform::MailCheck r =
      platform::service<platform::MailClient>().check(w.MailServer, w.MailUser, w.MailPassword, kMailTableSize);
  if (!r.ok) {
    noteFailure(r.error);
    return;
  }
  lastFailure().clear();
  if (r.count <= 0) return;
  agent::Character& c = mainCharacter(w);
  showWhenHidden(c);
  const QString prefix = w.speechPrefix(QStringLiteral("Normal"));
  c.speak(prefix + u' ' + agent::escapeSpeechText(w.SetupName) + QStringLiteral(" You have ") +
          QString::number(r.count) + QStringLiteral(" new E Mail messages. "));
  int i = 0;
  for (const platform::MailHeader& h : r.headers) {
    ++i;
    QString from = h.from;
    const qsizetype close = from.indexOf(u'>');
    if (close >= 0) from[close] = u' ';
    // Header texts are spoken literally: never read as speech tags.
    c.speak(prefix + QStringLiteral("Message number ") + QString::number(i) + QStringLiteral(" Is from ") +
            agent::escapeSpeechText(from) + QStringLiteral("With a subject of ") + agent::escapeSpeechText(h.subject));
  }
}

void installMailAnnouncer() {
  Form1::services().mailCheck = [](Form1& w) {
    try {
      checkmailnow(w);
    } catch (...) {
      // The character failed: recorded once, the program goes on.
      noteFailure(QStringLiteral("the character could not speak the announcement"));
    }
  };
}

void resetMailFailureForTests() { lastFailure().clear(); }

}  // namespace commands
