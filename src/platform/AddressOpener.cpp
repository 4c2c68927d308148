// Opening "tel:" and "mailto:" addresses through the desktop's handler of
// their scheme, with the outcome reported asynchronously.
#include "platform/AddressOpener.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

#include "platform/EventGuard.h"

namespace platform {
namespace {

// How long the handler query may take, and how long the opener gets to
// refuse before a still-running handler counts as having taken the address.
constexpr int kQueryLimitMs = 15000;
constexpr int kGraceMs = 4000;

// One request: the query, then the opener. It deletes itself once it has
// answered and the opener (if started) has ended; an opener still running
// the handler at the program's end is left running.
class Request : public QObject {
 public:
  Request(QString address, std::function<void(AddressOutcome)> done)
      : QObject(QCoreApplication::instance()), address_(std::move(address)), done_(std::move(done)) {}

  void start() {
    const QString scheme = addressScheme(address_);
    const QString mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (scheme.isEmpty() || mime.isEmpty()) {
      answer({AddressOutcome::Kind::NoHandler,
                   scheme.isEmpty() ? QStringLiteral("%1 is no address").arg(address_)
                                    : QStringLiteral("the desktop's handler list cannot be read (xdg-mime is missing)")});
      return;
    }
    query_ = new QProcess(this);
    query_->setStandardInputFile(QProcess::nullDevice());
    query_->setProcessChannelMode(QProcess::SeparateChannels);
    connect(query_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
      guardEvent("AddressOpener.queryFinished", [&] { queryFinished(code, status); });
    });
    connect(query_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
      if (e == QProcess::FailedToStart) answer({AddressOutcome::Kind::NoHandler, query_->errorString()});
    });
    QTimer::singleShot(kQueryLimitMs, this, [this] {
      if (answered_) return;
      query_->kill();
      answer({AddressOutcome::Kind::Failed, QStringLiteral("the desktop did not say which program handles it")});
    });
    query_->start(mime, {QStringLiteral("query"), QStringLiteral("default"),
                         QStringLiteral("x-scheme-handler/") + scheme});
  }

 private:
  void queryFinished(int code, QProcess::ExitStatus status) {
    if (answered_) return;
    const QString handler = QString::fromUtf8(query_->readAllStandardOutput()).trimmed();
    if (status != QProcess::NormalExit || code != 0 || handler.isEmpty()) {
      answer({AddressOutcome::Kind::NoHandler,
              QStringLiteral("no program is set up for %1: addresses").arg(addressScheme(address_))});
      return;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
      answer({AddressOutcome::Kind::NoHandler, QStringLiteral("xdg-open is missing")});
      return;
    }
    open_ = new QProcess(this);
    open_->setStandardInputFile(QProcess::nullDevice());
    open_->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(open_, &QProcess::finished, this, [this, handler](int openCode, QProcess::ExitStatus openStatus) {
      guardEvent("AddressOpener.openFinished", [&] {
        if (!answered_) {
          if (openStatus == QProcess::NormalExit && openCode == 0) answer({AddressOutcome::Kind::Accepted, {}});
          else if (openStatus == QProcess::NormalExit && openCode == 3)  // xdg-open: no method available
            answer({AddressOutcome::Kind::NoHandler, QStringLiteral("%1 did not take it").arg(handler)});
          else
            answer({AddressOutcome::Kind::Failed,
                    QStringLiteral("%1 could not open it (code %2)").arg(handler).arg(openCode)});
        }
        deleteLater();
      });
    });
    connect(open_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
      if (e != QProcess::FailedToStart) return;
      answer({AddressOutcome::Kind::Failed, open_->errorString()});
      deleteLater();
    });
    // The handler still running after the grace time has the address.
    QTimer::singleShot(kGraceMs, this, [this] {
      if (!answered_ && open_->state() != QProcess::NotRunning) answer({AddressOutcome::Kind::Accepted, {}});
    });
    open_->start(opener, {address_});
  }

  void answer(const AddressOutcome& outcome) {
    if (answered_) return;
    answered_ = true;
    // The callback runs from the event loop, after whatever step came here.
    auto done = std::move(done_);
    QTimer::singleShot(0, QCoreApplication::instance(), [done, outcome] {
      guardEvent("AddressOpener.answer", [&] { done(outcome); });
    });
    if (!open_ || open_->state() == QProcess::NotRunning) deleteLater();
  }

  QString address_;
  std::function<void(AddressOutcome)> done_;
  QPointer<QProcess> query_;
  QPointer<QProcess> open_;
  bool answered_ = false;
};

}  // namespace

QString addressScheme(const QString& address) {
  static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
  const QRegularExpressionMatch m = scheme.match(address);
  return m.hasMatch() ? m.captured(1).toLower() : QString();
}

void openAddressWithHandler(const QString& address, std::function<void(AddressOutcome)> done) {
  (new Request(address, std::move(done)))->start();
}

}  // namespace platform
