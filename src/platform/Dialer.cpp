// Dialing through the desktop's "tel:" handler.
#include "platform/Dialer.h"

#include <QUrl>

#include "platform/Launcher.h"
#include "platform/Service.h"

namespace platform {
namespace {

class OpenerDialer final : public Dialer {
 public:
  DialResult dial(const QString& number, const QString&, const QString&) override {
    if (number.isEmpty()) return DialResult::Refused;
    // No program took the request: the opener is missing or failed to start.
    return service<Launcher>().openDocument(telAddress(number)) ? DialResult::Accepted : DialResult::NoApplication;
  }
};

}  // namespace

QString telAddress(const QString& number) {
  return QStringLiteral("tel:") + QString::fromLatin1(QUrl::toPercentEncoding(number, "+"));
}

std::shared_ptr<Dialer> Dialer::createReal() { return std::make_shared<OpenerDialer>(); }

}  // namespace platform
