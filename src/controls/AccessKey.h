#pragma once
// The access key of an owner-drawn button: the letter its caption marks with
// "&" (shown underlined), which presses the button with Alt like a push
// button's mnemonic.
#include <QChar>
#include <QString>

class QEvent;
class QWidget;

namespace controls {

// The single letter a caption marks as its access key (lower case), or a null
// character when it has none: the character after the first "&"; when that
// is a doubled "&&", the character after the next "&" (if it is not "&").
QChar accessKeyOf(const QString& caption);

class AccessKey {
 public:
  // Takes the key the caption marks for `owner` (and gives up the one it
  // had); a caption without one leaves the owner without a key.
  void follow(QWidget& owner, const QString& caption);
  // True for the shortcut event of this key.
  bool pressedBy(const QEvent& e) const;
  QChar key() const { return key_; }

 private:
  QChar key_;
  int shortcutId_ = 0;
};

}  // namespace controls
