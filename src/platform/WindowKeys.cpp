#include "platform/WindowKeys.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

namespace platform {

void onEscape(QWidget* window, std::function<void()> action) {
  auto* key = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  key->setContext(Qt::WindowShortcut);
  QObject::connect(key, &QShortcut::activated, window, std::move(action));
}

void closeOnEscape(QWidget* window) {
  QPointer<QWidget> w(window);
  onEscape(window, [w] {
    if (w) w->close();
  });
}

QRect fitInto(const QRect& area, QPoint wanted, QSize size, QSize frame) {
  const int w = std::max(1, std::min(size.width(), area.width() - frame.width()));
  const int h = std::max(1, std::min(size.height(), area.height() - frame.height()));
  const int maxX = area.right() + 1 - frame.width() - w;
  const int maxY = area.bottom() + 1 - frame.height() - h;
  const int x = std::max(area.left(), std::min(wanted.x(), maxX));
  const int y = std::max(area.top(), std::min(wanted.y(), maxY));
  return {x, y, w, h};
}

namespace {

// A window with a frame of the window manager's around it (not a character
// window, the lock, a splash, a menu or a tip).
bool framed(const QWidget* w) {
  const Qt::WindowFlags f = w->windowFlags();
  const Qt::WindowType type = w->windowType();
  if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop) return false;
  return !(f & Qt::FramelessWindowHint) && !(f & Qt::X11BypassWindowManagerHint);
}

// The frame's extra size: measured once the window is on screen, else a
// title bar's worth.
QSize frameExtra(const QWidget* w) {
  if (!framed(w)) return {0, 0};
  const QRect frame = w->frameGeometry(), inner = w->geometry();
  if (w->testAttribute(Qt::WA_Mapped) && frame != inner) return frame.size() - inner.size();
  return {8, 36};
}

void fit(QWidget* w) {
  QScreen* screen = w->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // A window off every screen (placed for another, larger screen) comes to
  // the screen it was meant for.
  if (QScreen* at = QGuiApplication::screenAt(w->geometry().center())) screen = at;
  const QRect area = screen->availableGeometry();
  const QSize frame = frameExtra(w);
  const QRect inner = w->geometry();
  const QPoint corner = w->testAttribute(Qt::WA_Mapped) ? w->frameGeometry().topLeft() : inner.topLeft();
  const QRect fitted = fitInto(area, corner, inner.size(), frame);
  if (fitted.size() != inner.size()) {
    // A window larger than the screen gives up its minimum size rather than
    // run off the screen.
    if (w->minimumWidth() > fitted.width() || w->minimumHeight() > fitted.height()) {
      if (QLayout* l = w->layout()) l->setSizeConstraint(QLayout::SetNoConstraint);
      w->setMinimumSize(std::min(w->minimumWidth(), fitted.width()), std::min(w->minimumHeight(), fitted.height()));
    }
    w->resize(fitted.size());
  }
  if (fitted.topLeft() != corner) w->move(fitted.topLeft());
}

class WindowFit final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow()) return false;
    for (auto* t : w->findChildren<QPlainTextEdit*>()) t->setTabChangesFocus(true);
    for (auto* t : w->findChildren<QTextEdit*>()) t->setTabChangesFocus(true);
    // Frameless windows place themselves (the character, the lock covering
    // every screen).
    if (!framed(w)) return false;
    fit(w);
    // Once the window manager has framed it, the frame counts too.
    QPointer<QWidget> p(w);
    QTimer::singleShot(200, w, [p] {
      if (p && p->isVisible()) fit(p);
    });
    return false;
  }
};

}  // namespace

void installWindowFit() {
  static WindowFit* filter = nullptr;
  if (filter || !qApp) return;
  filter = new WindowFit(qApp);
  qApp->installEventFilter(filter);
}

}  // namespace platform
