#include "panel/PanelScript.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>

#include "core/FormRegistry.h"
#include "panel/MainLink.h"
#include "panel/ControlPanel.h"
#include "platform/TaskPane.h"

namespace panel {

namespace {

// A mouse press and release at a point of a widget (the press may close it).
void pressAt(QWidget* w, const QPointF& at) {
  const QPointF global = w->mapToGlobal(at);
  QPointer<QWidget> alive(w);
  QMouseEvent down(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &down);
  if (!alive) return;
  QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &up);
}

void press(QWidget* w) { pressAt(w, QPointF(w->width() / 2.0, w->height() / 2.0)); }

// A row picked as the user picks it: pressed with the mouse where the list
// is on screen; selected directly in a list on a page not shown.
void pickRow(QListWidget* list, int row) {
  QListWidgetItem* item = list->item(row);
  if (!item || !list->isVisible()) {
    list->setCurrentRow(row);
    return;
  }
  list->scrollToItem(item);
  pressAt(list->viewport(), QPointF(list->visualItemRect(item).center()));
}

// A double click on a list's selected row (or its middle). The row is
// selected by the script (a page not shown has no rows on screen to press).
void doubleClick(QListWidget* list) {
  QWidget* view = list->viewport();
  const QRect row = list->currentItem() ? list->visualItemRect(list->currentItem()) : QRect();
  const QPointF at = row.isValid() ? QPointF(row.center()) : QPointF(view->rect().center());
  QMouseEvent e(QEvent::MouseButtonDblClick, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                Qt::NoModifier);
  QApplication::sendEvent(view, &e);
}

}  // namespace

void playPanelScript(QWidget* window, const QStringList& lines) {
  QPointer<QWidget> target = window;
  for (const QString& line : lines) {
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString name = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1);
    if (name == QLatin1String("window")) {
      target = core::loadedForm(value.trimmed());
      // The main window loads before the registry is filled: any top-level
      // window of that name.
      if (!target)
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->objectName() == value.trimmed()) target = w;
      continue;
    }
    if (!target) continue;
    if (name == QLatin1String("click")) {
      if (auto* w = target->findChild<QWidget*>(value.trimmed())) press(w);
    } else if (name == QLatin1String("item")) {
      // The item pressed where it is shown; a pane not on screen (the main
      // window's, while it is hidden) reports the click as the item would.
      for (auto* pane : target->findChildren<platform::TaskPane*>()) {
        QWidget* w = pane->itemWidget(value.trimmed());
        if (w && w->isVisible()) press(w);
        else if (pane->item(value.trimmed())) pane->clickItem(value.trimmed());
      }
    } else if (name == QLatin1String("row")) {
      const QStringList parts = value.split(QLatin1Char(':'));
      if (auto* list = target->findChild<QListWidget*>(parts.value(0).trimmed())) pickRow(list, parts.value(1).toInt());
    } else if (name == QLatin1String("dblclick")) {
      if (auto* list = target->findChild<QListWidget*>(value.trimmed())) doubleClick(list);
    } else if (name == QLatin1String("rows")) {
      const int gt = value.indexOf(QLatin1Char('>'));
      auto* list = target->findChild<QListWidget*>(value.left(gt).trimmed());
      // Written under another name first: a reader never sees half the rows.
      const QString path = value.mid(gt + 1).trimmed();
      QFile out(path + QStringLiteral(".part"));
      if (list && gt > 0 && out.open(QIODevice::WriteOnly)) {
        for (int i = 0; i < list->count(); ++i) out.write(list->item(i)->text().toUtf8() + '\n');
        out.close();
        QFile::remove(path);
        out.rename(path);
      }
    } else {
      QWidget* w = target->findChild<QWidget*>(name);
      if (auto* box = qobject_cast<OptionBox*>(w)) box->setValue(value.toInt());
      else if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(value);
      else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) text->setPlainText(value);
    }
    QApplication::processEvents();
  }
}

#if defined(KELMORI_TEST_SEAMS) && KELMORI_TEST_SEAMS
void startPanelScript() {
  const QString file = qEnvironmentVariable("KELMORI_PANEL_SCRIPT");
  if (file.isEmpty()) return;
  // Start-up may provide the windows before the application object exists:
  // then the watch begins as soon as it does.
  if (!QCoreApplication::instance()) {
    static bool queued = false;
    if (!queued) qAddPreRoutine(&startPanelScript);
    queued = true;
    return;
  }
  static bool started = false;
  if (started) return;
  started = true;
  auto* timer = new QTimer(qApp);
  timer->setInterval(250);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, file] {
    if (!core::formRegistryFilled() || !mainLink().character()) return;
    timer->stop();
    timer->deleteLater();
    QTimer::singleShot(1000, qApp, [file] {
      QFile f(file);
      if (!f.open(QIODevice::ReadOnly)) return;
      const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
      try {
        core::loadForm(QStringLiteral("frmOptions"));
        if (QWidget* w = core::loadedForm(QStringLiteral("frmOptions"))) playPanelScript(w, lines);
      } catch (...) {
        // The seam only drives the window; a failure shows in what the test finds.
      }
    });
  });
  timer->start();
}
#else
void startPanelScript() {}
#endif

}  // namespace panel
