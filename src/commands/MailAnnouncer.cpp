// The mail announcer.
#include "commands/MailAnnouncer.h"

#include <QPointer>
#include <atomic>
#include <thread>

#include "agent/SpeechText.h"
#include "character/MainWindow.h"
#include "commands/Dispatcher.h"
#include "core/AppState.h"
#include "core/ErrorReport.h"
#include "core/EventGuard.h"
#include "platform/MailClient.h"
#include "platform/Service.h"

namespace commands {
namespace {

using character::MainWindow;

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

QString spokenHeader(const QString& text) {
  return text.size() > kSpokenHeaderMax ? text.left(kSpokenHeaderMax) : text;
}

void announce(MainWindow& w, const platform::MailCheck& r) {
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
    QString from = spokenHeader(h.from);
    const qsizetype close = from.indexOf(u'>');
    if (close >= 0) from[close] = u' ';
    // Header texts are spoken literally: never read as speech tags.
    c.speak(prefix + QStringLiteral("Message number ") + QString::number(i) + QStringLiteral(" Is from ") +
            agent::escapeSpeechText(from) + QStringLiteral("With a subject of ") +
            agent::escapeSpeechText(spokenHeader(h.subject)));
  }
}

// The main window's one running check: a worker thread that talks to the
// server and hands its result back through a queued signal. Ending the
// window stops and waits for the worker (which gives up within a second).
class MailChecker : public QObject {
  Q_OBJECT
 public:
  explicit MailChecker(MainWindow& w) : QObject(&w), window_(&w) {
    setObjectName(QStringLiteral("MailChecker"));
    connect(this, &MailChecker::checked, this, &MailChecker::deliver, Qt::QueuedConnection);
  }
  ~MailChecker() override {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
  }

  bool running() const { return running_; }

  void start() {
    if (running_) return;  // the server still answers the last tick
    if (worker_.joinable()) worker_.join();
    platform::service<platform::MailClient>();
    std::shared_ptr<platform::MailClient> client = platform::serviceSlot<platform::MailClient>();
    const QString server = window_->MailServer, user = window_->MailUser, password = window_->MailPassword;
    running_ = true;
    worker_ = std::thread([this, client, server, user, password] {
      platform::MailCheck r;
      try {
        r = client->check(server, user, password, kMailTableSize, &stop_);
      } catch (...) {
        r.ok = false;
        r.error = QStringLiteral("the mail check failed unexpectedly");
      }
      emit checked(r);
    });
  }

 signals:
  void checked(const platform::MailCheck& result);

 private:
  // Back on the window's thread.
  void deliver(const platform::MailCheck& r) {
    core::guardEvent(QStringLiteral("Form1.checkmailnow"), [&] {
      if (worker_.joinable()) worker_.join();
      running_ = false;
      // Mail is announced once the voice security lock is off again.
      if (!window_ || core::appState().VoiceLockActive) return;
      try {
        announce(*window_, r);
      } catch (...) {
        // The character failed: recorded once, the program goes on.
        noteFailure(QStringLiteral("the character could not speak the announcement"));
      }
    });
  }

  QPointer<MainWindow> window_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  bool running_ = false;
};

MailChecker* checkerOf(MainWindow& w, bool create) {
  auto* c = w.findChild<MailChecker*>(QStringLiteral("MailChecker"), Qt::FindDirectChildrenOnly);
  if (!c && create) c = new MailChecker(w);
  return c;
}

}  // namespace

void checkmailnow(MainWindow& w) { checkerOf(w, true)->start(); }

bool mailCheckRunning(MainWindow& w) {
  const MailChecker* c = checkerOf(w, false);
  return c && c->running();
}

void installMailAnnouncer() { MainWindow::services().mailCheck = [](MainWindow& w) { checkmailnow(w); }; }

void resetMailFailureForTests() { lastFailure().clear(); }

}  // namespace commands

#include "MailAnnouncer.moc"
