// Which stored web addresses kelmori hands to the desktop's opener.
#include "core/WebAddress.h"

#include <QRegularExpression>
#include <QUrl>

namespace core {

QString webAddressToOpen(const QString& stored) {
  QString address = stored;
  if (address.startsWith(QLatin1String("www"), Qt::CaseInsensitive)) address.prepend(QStringLiteral("http://"));
  // No blanks, control characters or line breaks anywhere: the address goes
  // to the opener whole, as one argument.
  static const QRegularExpression unsafe(QStringLiteral("[\\x00-\\x20\\x7f]"));
  if (address.isEmpty() || unsafe.match(address).hasMatch()) return {};
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid()) return {};
  const QString scheme = url.scheme().toLower();
  if (scheme == u"mailto") return url.path().isEmpty() ? QString() : address;
  if (scheme != u"http" && scheme != u"https" && scheme != u"ftp") return {};
  if (url.host().isEmpty()) return {};
  return address;
}

}  // namespace core
