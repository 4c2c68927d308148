/*
 * Shows a small always-on-top notice while the program is busy, and ties its life to a scope. A
 * PleaseWait object sets the wait cursor, counts itself in waitDepth and calls showNow; its
 * destructor reverses this, and the outermost one closes the window. At most one window is
 * tracked, through the QPointer in instance, which turns null by itself once the window is
 * destroyed. The depth counter and that pointer are plain statics, so all of this belongs on the
 * GUI thread.
 */
#include "core/PleaseWaitWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/FormRegistry.h"

namespace core {
namespace {
// Fifteen twips make one pixel, and the division drops the remainder: px(4140) is 276 and px(157)
// is 10.
constexpr int px(int twips) { return twips / 15; }

QPointer<PleaseWaitWindow>& instance() {
  static QPointer<PleaseWaitWindow> w;
  return w;
}

QPixmap clockPicture(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 2));
  p.setBrush(Qt::white);
  p.drawEllipse(2, 2, size - 4, size - 4);
  // Two hands from the centre: at the 32 pixels used here they run from (16, 16) up to y 7 and
  // right to x 23.
  const QPointF c(size / 2.0, size / 2.0);
  p.drawLine(c, QPointF(c.x(), 7));
  p.drawLine(c, QPointF(size - 9, c.y()));
  return pm;
}
}  // namespace

PleaseWaitWindow::PleaseWaitWindow() : clockImage(new QLabel(this)) {
  setObjectName(QStringLiteral("frmUnloading"));
  setWindowTitle(QStringLiteral("Processing Request"));
  // A title bar without a close button: the user cannot close it.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  // closeNow relies on this to have the window deleted; nothing else here deletes it.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(px(4140), px(1020));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(224, 224, 224));
  setPalette(pal);

  clockImage->setObjectName(QStringLiteral("imgClock"));
  clockImage->setGeometry(px(300), px(157), px(480), px(480));
  clockImage->setPixmap(clockPicture(px(480)));

  struct Spec {
    const char* text;
    int x, y;
    QColor color;
    const char* font;
    bool bold;
  };
  const Spec specs[3] = {
      {"Please Wait", 900, 150, QColor(255, 0, 0), "MS Sans Serif", true},
      {"This may take a moment...", 900, 390, QColor(128, 0, 0), "MS Sans Serif", false},
      {"Kelmora is making realtime changes on-the-fly", 165, 720, QColor(0, 0, 128), "Palatino Linotype", false},
  };
  for (int i = 0; i < 3; ++i) {
    QLabel* l = new QLabel(QString::fromLatin1(specs[i].text), this);
    l->setObjectName(QStringLiteral("lblUnloading(%1)").arg(i));
    QFont f(QString::fromLatin1(specs[i].font), 8);
    f.setBold(specs[i].bold);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1; background: rgb(224,224,224);").arg(specs[i].color.name()));
    l->move(px(specs[i].x), px(specs[i].y));
    l->adjustSize();
    messageLabels[static_cast<size_t>(i)] = l;
  }
  messageLabels[2]->setAlignment(Qt::AlignCenter);
  load();
}

void PleaseWaitWindow::load() {
  handled(QStringLiteral("frmUnloading.Form_Load"), [this] {
    Language::Load_from_Lang_File(this);
    // The labels were sized for their built-in texts, so they are measured again in case the
    // language file has changed them.
    for (QLabel* l : messageLabels) l->adjustSize();
  });
}

PleaseWaitWindow* PleaseWaitWindow::showNow() {
  QPointer<PleaseWaitWindow>& w = instance();
  if (!w) {
    w = new PleaseWaitWindow;
    noteLoadedWindow(w);
  }
  if (QScreen* s = QGuiApplication::primaryScreen()) w->move(s->availableGeometry().center() - w->rect().center());
  w->show();
  w->raise();
  // Painted immediately, because the caller's long work may keep the event loop from delivering an
  // ordinary paint event.
  w->repaint();
  return w;
}

void PleaseWaitWindow::closeNow() {
  if (QPointer<PleaseWaitWindow>& w = instance(); w) w->close();
}

PleaseWaitWindow* PleaseWaitWindow::current() { return instance(); }

namespace {
int& waitDepth() {
  static int depth = 0;
  return depth;
}
}  // namespace

PleaseWait::PleaseWait() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  cursorSet_ = true;
  ++waitDepth();
  try {
    PleaseWaitWindow::showNow();
  } catch (...) {
    // A constructor that throws gets no destructor call, so the count and the cursor must be put
    // back here.
    --waitDepth();
    QApplication::restoreOverrideCursor();
    throw;
  }
}

PleaseWait::~PleaseWait() {
  // Nested waits: the outermost one closes the window.
  if (--waitDepth() == 0) {
    // An exception leaving a destructor would end the program, so a failed close is dropped and
    // the cursor is still restored.
    try {
      PleaseWaitWindow::closeNow();
    } catch (...) {
    }
  }
  // Override cursors form a stack, so each nested wait removes the one it pushed.
  if (cursorSet_) QApplication::restoreOverrideCursor();
}

}  // namespace core
