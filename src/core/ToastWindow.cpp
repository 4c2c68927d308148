/*
 * Shows a toast that moves through three phases, each driven by its own timer. start places the
 * window below the screen area and starts slideUp; that hands over to hold, which waits for
 * HoldAlert to clear, and slideDown closes the window at the bottom. Mouse events of the labels
 * come through eventFilter, which can dismiss the toast in any phase or open its link. The link
 * and its flag are kept as text in two hidden labels.
 */
#include "core/ToastWindow.h"

#include "core/EventGuard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "core/AppState.h"
#include "core/FormRegistry.h"
#include "platform/Launcher.h"
#include "platform/Service.h"

namespace core {
namespace {
constexpr int px(int twips) { return twips / 15; }
// Gap between the toast and the right and bottom edges (design: 45 and 405
// twips).
constexpr int kRightGap = px(45);
// The gaps come to 3 pixels at the right and 27 at the bottom.
constexpr int kBottomGap = px(405);
}  // namespace

ToastWindow::ToastWindow()
    : titleLabel(new QLabel(this)),
      messageLabel(new QLabel(this)),
      closeMark(new QLabel(this)),
      addressLabel(new QLabel(this)),
      isLinkLabel(new QLabel(this)) {
  setObjectName(QStringLiteral("frmAlert6"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  // Closing also frees the window, so it has to be created with new, as Toast::show does.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(px(2820), px(1785));
  setMouseTracking(true);

  titleLabel->setObjectName(QStringLiteral("lblTitle"));
  titleLabel->setGeometry(px(120), px(75), px(2295), px(255));
  QFont bold(QStringLiteral("MS Sans Serif"), 8);
  bold.setBold(true);
  titleLabel->setFont(bold);
  titleLabel->setAttribute(Qt::WA_TranslucentBackground);

  messageLabel->setObjectName(QStringLiteral("lblAlert"));
  messageLabel->setGeometry(px(240), px(480), px(2295), px(1095));
  messageLabel->setAlignment(Qt::AlignCenter);
  messageLabel->setWordWrap(true);
  messageLabel->setAttribute(Qt::WA_TranslucentBackground);

  closeMark->setObjectName(QStringLiteral("imgX"));
  closeMark->setGeometry(px(2520), px(50), px(225), px(240));
  closeMark->setAlignment(Qt::AlignCenter);
  showClose(false);

  // Data holders, outside the visible area.
  for (QLabel* l : {addressLabel, isLinkLabel}) {
    l->hide();
    l->move(-1000, -1000);
  }
  addressLabel->setObjectName(QStringLiteral("lblURL"));
  isLinkLabel->setObjectName(QStringLiteral("lblLink"));

  // Mouse events go to the label under the pointer, so the labels are watched as well as the
  // window itself.
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(titleLabel), static_cast<QWidget*>(closeMark),
                     static_cast<QWidget*>(messageLabel)})
    w->installEventFilter(this);

  slideUpTimer.setInterval(1);
  // Never early: the toast stays at least its 2.2 seconds.
  holdTimer.setTimerType(Qt::PreciseTimer);
  holdTimer.setInterval(2200);
  slideDownTimer.setInterval(1);
  // The timers repeat until stopped, so each phase has to stop its own before it starts the next.
  connect(&slideUpTimer, &QTimer::timeout, this, guardedSlot(QStringLiteral("frmAlert6.Timer1_Timer"), [this] { slideUp(); }));
  connect(&holdTimer, &QTimer::timeout, this, guardedSlot(QStringLiteral("frmAlert6.Timer2_Timer"), [this] { hold(); }));
  connect(&slideDownTimer, &QTimer::timeout, this, guardedSlot(QStringLiteral("frmAlert6.Timer3_Timer"), [this] { slideDown(); }));
}

void ToastWindow::start() {
  QScreen* s = QGuiApplication::primaryScreen();
  const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  // QRect::bottom is the last row inside, hence the + 1. With an area of 1920 by 1080 at the
  // origin, low_ is 1080, high_ is 1080 - 119 - 27 = 934 and the left edge is 1920 - 188 - 3 =
  // 1729, so the slide takes 73 ticks.
  low_ = area.bottom() + 1;  // just below the available area
  high_ = area.bottom() + 1 - height() - kBottomGap;
  // On a very low screen the top of the toast stays visible.
  if (high_ < area.top()) high_ = area.top();
  move(area.right() + 1 - width() - kRightGap, low_);
  noteLoadedWindow(this);
  show();
  slideUpTimer.start();
}

void ToastWindow::slideUp() {
  move(x(), y() - kStep);
  if (y() <= high_) {
    // A step of 2 can overshoot an odd distance by a pixel, so the final place is set exactly.
    move(x(), high_);
    slideUpTimer.stop();
    holdTimer.start();
  }
}

void ToastWindow::hold() {
  // While HoldAlert is set the timer just fires again, so the toast may stay up to another 2.2
  // seconds after the flag clears.
  if (!appState().HoldAlert) {
    holdTimer.stop();
    slideDownTimer.start();
  }
  // May run a click that dismisses the toast, so nothing is done after it.
  QCoreApplication::processEvents();
}

void ToastWindow::slideDown() {
  move(x(), y() + kStep);
  if (y() >= low_) {
    slideDownTimer.stop();
    close();
  }
}

void ToastWindow::dismiss() {
  // Any of the three may be running; stopping an idle timer does nothing.
  slideUpTimer.stop();
  holdTimer.stop();
  slideDownTimer.stop();
  close();
}

void ToastWindow::openLink() {
  // The flag is compared as text and must be exactly what Toast::show writes.
  if (isLinkLabel->text() != QLatin1String("True")) return;
  platform::service<platform::Launcher>().openDocument(addressLabel->text());
}

void ToastWindow::showClose(bool over) {
  closeMark->setText(QStringLiteral("\u2715"));
  closeMark->setStyleSheet(over ? QStringLiteral("color: white; background: rgb(200,60,60); border-radius: 3px;")
                           : QStringLiteral("color: rgb(60,60,90); background: transparent;"));
}

bool ToastWindow::eventFilter(QObject* o, QEvent* e) {
  // Set only for a click on the close mark, which ends the event there. Other events, a click on
  // the message included, go on to their widget.
  bool eaten = false;
  guardEvent(QStringLiteral("frmAlert6.eventFilter"), [&] {
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
      if (o == closeMark) {
        dismiss();
        eaten = true;
        return;
      }
      if (o == messageLabel) openLink();
    } else if (e->type() == QEvent::Enter || e->type() == QEvent::MouseMove) {
      if (o == closeMark) showClose(true);
      else if (o == this || o == titleLabel) showClose(false);
    }
  });
  return eaten || QWidget::eventFilter(o, e);
}

void ToastWindow::paintEvent(QPaintEvent*) {
  // The toast's artwork: a soft blue panel with a title strip.
  QPainter p(this);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, QColor(232, 240, 255));
  g.setColorAt(1, QColor(196, 214, 246));
  p.fillRect(rect(), g);
  // 330 twips are 22 pixels, where the title label ends too.
  p.fillRect(QRect(0, 0, width(), px(330)), QColor(160, 186, 236));
  p.setPen(QColor(90, 110, 160));
  // An outline is drawn one pixel beyond the rectangle's width and height, so without the
  // adjustment its right and bottom sides would be cut off.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace core
