// Dialing through the desktop's "tel:" handler.
#include "platform/Dialer.h"

#include <QUrl>

#include "platform/Launcher.h"
#include "platform/Service.h"

namespace platform {
namespace {

class OpenerDialer final : public Dialer {
 public:
  // The program and party names are left unnamed because a "tel:" address carries only the number.
  void dial(const QString& number, const QString&, const QString&,
            std::function<void(DialResult, const QString&)> done) override {
    if (number.isEmpty()) {
      // Here done runs before dial() returns.
      done(DialResult::Refused, QStringLiteral("no number"));
      return;
    }
    // done is captured by copy, since the answer may come after dial() has ended.
    service<Launcher>().openAddress(telAddress(number), [done](const AddressOutcome& outcome) {
      switch (outcome.kind) {
        case AddressOutcome::Kind::Accepted: done(DialResult::Accepted, {}); break;
        case AddressOutcome::Kind::NoHandler: done(DialResult::NoApplication, outcome.detail); break;
        case AddressOutcome::Kind::Failed: done(DialResult::Refused, outcome.detail); break;
      }
    });
  }
};

}  // namespace

QString telAddress(const QString& number) {
  // "+" is kept for international numbers: "+49 30#1" becomes "tel:+49%2030%231".
  return QStringLiteral("tel:") + QString::fromLatin1(QUrl::toPercentEncoding(number, "+"));
}

std::shared_ptr<Dialer> Dialer::createReal() { return std::make_shared<OpenerDialer>(); }

}  // namespace platform
