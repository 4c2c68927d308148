/*
 * Lists received call ids and retires them one at a time from the top. addCall queues an id, and
 * redraw keeps the one-second action timer running while the queue holds anything. A tick runs
 * takeNextCall, which selects the top row, clears ready and starts a single-shot pause; when that
 * ends, retire removes the id and sets ready again. While ready is false, further ticks do
 * nothing, so one retirement is pending at a time.
 */
#include "core/HandOverMonitor.h"

#include "core/EventGuard.h"

#include <QRandomGenerator>
#include <QResizeEvent>

#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/Main.h"

namespace core {

HandOverMonitor::HandOverMonitor() : callList(new QListWidget(this)) {
  setObjectName(QStringLiteral("frmCallList"));
  setWindowTitle(QStringLiteral("Call Monitor"));
  callList->setObjectName(QStringLiteral("lstActive"));
  callList->setAccessibleName(QStringLiteral("Received commands"));
  actionTimer.setInterval(1000);
  connect(&actionTimer, &QTimer::timeout, this,
          guardedSlot(QStringLiteral("frmCallList.timAction_Timer"), [this] { takeNextCall(); }));
  pause_.setSingleShot(true);
  connect(&pause_, &QTimer::timeout, this, guardedSlot(QStringLiteral("frmCallList.retire"), [this] { retire(); }));
  load();
}

void HandOverMonitor::load() {
  Language::Load_from_Lang_File(this);
  HookAdd();
  ready = true;
}

void HandOverMonitor::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!isMinimized()) callList->setGeometry(rect());
}

void HandOverMonitor::addCall(const QString& callId) {
  if (activeCalls.contains(callId)) return;
  if (activeCalls.size() >= kMaxCalls) {
    // The oldest one that is not being retired just now.
    const qsizetype oldest = !activeCalls.isEmpty() && activeCalls.front() == currentCall ? 1 : 0;
    // If the call being retired is the sole entry, oldest is 1 and nothing is removed, so the list
    // may exceed the limit until it retires.
    if (oldest < activeCalls.size()) activeCalls.removeAt(oldest);
  }
  activeCalls.append(callId);
  redraw();
  // Setting the interval on a running timer restarts its countdown, so a new call puts the next
  // tick a full second away.
  actionTimer.setInterval(1000);
}

void HandOverMonitor::redraw() {
  callList->clear();
  for (const QString& t : activeCalls) {
    callList->addItem(t);
    // Clearing the list lost the selection, so the call being retired is selected again.
    if (t == currentCall) callList->setCurrentRow(callList->count() - 1);
  }
  if (activeCalls.isEmpty()) actionTimer.stop();
  else if (!actionTimer.isActive()) actionTimer.start(1000);
}

void HandOverMonitor::takeNextCall() {
  if (callList->count() == 0 || !ready) return;
  ready = false;
  currentCall = callList->item(0)->text();
  callList->setCurrentRow(0);
  // The retirement pause keeps events flowing: it ends on its own timer.
  pause_.start(1000 * static_cast<int>(QRandomGenerator::global()->bounded(1, 12)));
}

void HandOverMonitor::retire() {
  activeCalls.removeAll(currentCall);
  currentCall.clear();
  ready = true;
  redraw();
}

}  // namespace core
