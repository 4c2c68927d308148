/*
 * Finds the marked letter in a caption and keeps one Qt shortcut grabbed for it on the owning
 * widget, whose event handler then asks whether a shortcut event carries that id.
 */
#include "controls/AccessKey.h"

#include <QKeySequence>
#include <QShortcutEvent>
#include <QWidget>

namespace controls {

QChar accessKeyOf(const QString& caption) {
  if (caption.size() < 2) return {};
  const qsizetype p = caption.indexOf(u'&');
  if (p < 0 || p == caption.size() - 1) return {};
  if (caption[p + 1] != u'&') return caption[p + 1].toLower();
  // For "A && &B" the search resumes past the doubled mark and gives "b".
  const qsizetype q = caption.indexOf(u'&', p + 2);
  if (q < 0 || q == caption.size() - 1) return {};
  if (caption[q + 1] == u'&') return {};
  return caption[q + 1].toLower();
}

void AccessKey::follow(QWidget& owner, const QString& caption) {
  if (shortcutId_ != 0) owner.releaseShortcut(shortcutId_);
  shortcutId_ = 0;
  key_ = accessKeyOf(caption);
  if (!key_.isNull()) shortcutId_ = owner.grabShortcut(QKeySequence::mnemonic(QStringLiteral("&") + key_));
}

bool AccessKey::pressedBy(const QEvent& e) const {
  return e.type() == QEvent::Shortcut && shortcutId_ != 0 &&
         static_cast<const QShortcutEvent&>(e).shortcutId() == shortcutId_;
}

}  // namespace controls
