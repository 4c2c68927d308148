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
constexpr int kBottomGap = px(405);
}  // namespace

ToastWindow::ToastWindow()
    : lblTitle(new QLabel(this)),
      lblAlert(new QLabel(this)),
      imgX(new QLabel(this)),
      lblURL(new QLabel(this)),
      lblLink(new QLabel(this)) {
  setObjectName(QStringLiteral("frmAlert6"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(px(2820), px(1785));
  setMouseTracking(true);

  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  lblTitle->setGeometry(px(120), px(75), px(2295), px(255));
  QFont bold(QStringLiteral("MS Sans Serif"), 8);
  bold.setBold(true);
  lblTitle->setFont(bold);
  lblTitle->setAttribute(Qt::WA_TranslucentBackground);

  lblAlert->setObjectName(QStringLiteral("lblAlert"));
  lblAlert->setGeometry(px(240), px(480), px(2295), px(1095));
  lblAlert->setAlignment(Qt::AlignCenter);
  lblAlert->setWordWrap(true);
  lblAlert->setAttribute(Qt::WA_TranslucentBackground);

  imgX->setObjectName(QStringLiteral("imgX"));
  imgX->setGeometry(px(2520), px(50), px(225), px(240));
  imgX->setAlignment(Qt::AlignCenter);
  showClose(false);

  // Data holders, outside the visible area.
  for (QLabel* l : {lblURL, lblLink}) {
    l->hide();
    l->move(-1000, -1000);
  }
  lblURL->setObjectName(QStringLiteral("lblURL"));
  lblLink->setObjectName(QStringLiteral("lblLink"));

  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(lblTitle), static_cast<QWidget*>(imgX),
                     static_cast<QWidget*>(lblAlert)})
    w->installEventFilter(this);

  Timer1.setInterval(1);
  // Never early: the toast stays at least its 2.2 seconds.
  Timer2.setTimerType(Qt::PreciseTimer);
  Timer2.setInterval(2200);
  Timer3.setInterval(1);
  connect(&Timer1, &QTimer::timeout, this, guardedSlot(QStringLiteral("frmAlert6.Timer1_Timer"), [this] { Timer1_Timer(); }));
  connect(&Timer2, &QTimer::timeout, this, guardedSlot(QStringLiteral("frmAlert6.Timer2_Timer"), [this] { Timer2_Timer(); }));
  connect(&Timer3, &QTimer::timeout, this, guardedSlot(QStringLiteral("frmAlert6.Timer3_Timer"), [this] { Timer3_Timer(); }));
}

void ToastWindow::start() {
  QScreen* s = QGuiApplication::primaryScreen();
  const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  low_ = area.bottom() + 1;  // just below the available area
  high_ = area.bottom() + 1 - height() - kBottomGap;
  if (high_ < area.top()) high_ = area.top();
  move(area.right() + 1 - width() - kRightGap, low_);
  noteLoadedWindow(this);
  show();
  Timer1.start();
}

void ToastWindow::Timer1_Timer() {
  move(x(), y() - kStep);
  if (y() <= high_) {
    move(x(), high_);
    Timer1.stop();
    Timer2.start();
  }
}

void ToastWindow::Timer2_Timer() {
  if (!appState().HoldAlert) {
    Timer2.stop();
    Timer3.start();
  }
  QCoreApplication::processEvents();
}

void ToastWindow::Timer3_Timer() {
  move(x(), y() + kStep);
  if (y() >= low_) {
    Timer3.stop();
    close();
  }
}

void ToastWindow::imgX_Click() {
  Timer1.stop();
  Timer2.stop();
  Timer3.stop();
  close();
}

void ToastWindow::lblAlert_Click() {
  if (lblLink->text() != QLatin1String("True")) return;
  platform::service<platform::Launcher>().openDocument(lblURL->text());
}

void ToastWindow::showClose(bool over) {
  imgX->setText(QStringLiteral("\u2715"));
  imgX->setStyleSheet(over ? QStringLiteral("color: white; background: rgb(200,60,60); border-radius: 3px;")
                           : QStringLiteral("color: rgb(60,60,90); background: transparent;"));
}

bool ToastWindow::eventFilter(QObject* o, QEvent* e) {
  bool eaten = false;
  guardEvent(QStringLiteral("frmAlert6.eventFilter"), [&] {
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
      if (o == imgX) {
        imgX_Click();
        eaten = true;
        return;
      }
      if (o == lblAlert) lblAlert_Click();
    } else if (e->type() == QEvent::Enter || e->type() == QEvent::MouseMove) {
      if (o == imgX) showClose(true);
      else if (o == this || o == lblTitle) showClose(false);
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
  p.fillRect(QRect(0, 0, width(), px(330)), QColor(160, 186, 236));
  p.setPen(QColor(90, 110, 160));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace core
