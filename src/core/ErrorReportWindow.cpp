/*
 * Shows the latest error report in one reusable window. showReport fetches the single instance,
 * creating it if needed, and setErrorReport replaces the text, shows the window and moves the
 * focus to the box. The box is kept as large as the window by resizeEvent.
 */
#include "core/ErrorReportWindow.h"
#include "platform/WindowKeys.h"

#include <QApplication>
#include <QFont>
#include <QPointer>
#include <QScreen>

namespace core {

ErrorReportWindow::ErrorReportWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmShowError"));
  setWindowTitle(QStringLiteral("Error Report"));
  platform::closeOnEscape(this);
  // 12420 by 5595 twips.
  resize(828, 373);
  reportBox = new QPlainTextEdit(this);
  reportBox->setObjectName(QStringLiteral("txtError"));
  reportBox->setReadOnly(true);
  reportBox->setTabChangesFocus(true);
  reportBox->setLineWrapMode(QPlainTextEdit::NoWrap);
  reportBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  reportBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  font.setPointSizeF(8.25);
  reportBox->setFont(font);
  reportBox->setGeometry(rect());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

// Lines come back parted by \n, even where the report was given with \r\n.
QString ErrorReportWindow::errorReport() const { return reportBox->toPlainText(); }

void ErrorReportWindow::setErrorReport(const QString& text) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  reportBox->setPlainText(shown);
  if (!isVisible()) show();
  activateWindow();
  reportBox->setFocus();
}

void ErrorReportWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  reportBox->setGeometry(0, 0, width(), height());
}

ErrorReportWindow* ErrorReportWindow::instance() {
  // QPointer turns null when the window is deleted, so the next call makes a new one instead of
  // using a dangling pointer.
  static QPointer<ErrorReportWindow> window;
  if (!window) window = new ErrorReportWindow;
  return window;
}

void ErrorReportWindow::showReport(const QString& text) { instance()->setErrorReport(text); }

}  // namespace core
