#include "core/HandOverMonitor.h"

#include "core/EventGuard.h"

#include <QRandomGenerator>
#include <QResizeEvent>

#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/Main.h"

namespace core {

HandOverMonitor::HandOverMonitor() : lstActive(new QListWidget(this)) {
  setObjectName(QStringLiteral("frmCallList"));
  setWindowTitle(QStringLiteral("Call Monitor"));
  lstActive->setObjectName(QStringLiteral("lstActive"));
  lstActive->setAccessibleName(QStringLiteral("Received commands"));
  timAction.setInterval(1000);
  connect(&timAction, &QTimer::timeout, this,
          guardedSlot(QStringLiteral("frmCallList.timAction_Timer"), [this] { timAction_Timer(); }));
  pause_.setSingleShot(true);
  connect(&pause_, &QTimer::timeout, this, guardedSlot(QStringLiteral("frmCallList.retire"), [this] { retire(); }));
  Form_Load();
}

void HandOverMonitor::Form_Load() {
  Language::Load_from_Lang_File(this);
  HookAdd();
  CallMonitorReady = true;
}

void HandOverMonitor::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!isMinimized()) lstActive->setGeometry(rect());
}

void HandOverMonitor::AddCall(const QString& CallID) {
  if (ActiveCalls.contains(CallID)) return;
  if (ActiveCalls.size() >= kMaxCalls) {
    // The oldest one that is not being retired just now.
    const qsizetype oldest = !ActiveCalls.isEmpty() && ActiveCalls.front() == CurrentCall ? 1 : 0;
    if (oldest < ActiveCalls.size()) ActiveCalls.removeAt(oldest);
  }
  ActiveCalls.append(CallID);
  redraw();
  timAction.setInterval(1000);
}

void HandOverMonitor::redraw() {
  lstActive->clear();
  for (const QString& t : ActiveCalls) {
    lstActive->addItem(t);
    if (t == CurrentCall) lstActive->setCurrentRow(lstActive->count() - 1);
  }
  if (ActiveCalls.isEmpty()) timAction.stop();
  else if (!timAction.isActive()) timAction.start(1000);
}

void HandOverMonitor::timAction_Timer() {
  if (lstActive->count() == 0 || !CallMonitorReady) return;
  CallMonitorReady = false;
  CurrentCall = lstActive->item(0)->text();
  lstActive->setCurrentRow(0);
  // The retirement pause keeps events flowing: it ends on its own timer.
  pause_.start(1000 * static_cast<int>(QRandomGenerator::global()->bounded(1, 12)));
}

void HandOverMonitor::retire() {
  ActiveCalls.removeAll(CurrentCall);
  CurrentCall.clear();
  CallMonitorReady = true;
  redraw();
}

}  // namespace core
