/*
 * Gives the panel a check box read and set as a number from 0 to 2, and a list that passes double
 * clicks and keys on as signals.
 */
#include <QKeyEvent>
#include <QMouseEvent>

#include "core/ErrorTrail.h"
#include "panel/ControlPanel.h"

namespace panel {

OptionBox::OptionBox(const QString& name, const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
  setObjectName(name);
  setTristate(true);
  // Fires for setValue() as well as for clicks, but not when the state stays the same.
  connect(this, &QCheckBox::stateChanged, this, [this] { emit Changed(); });
}

int OptionBox::Value() const {
  switch (checkState()) {
    case Qt::Unchecked: return 0;
    case Qt::Checked: return 1;
    default: return 2;
  }
}

void OptionBox::setValue(int v) {
  // Without this check a value such as 7 would fall through to the greyed state below.
  if (v < 0 || v > 2) core::raise(380, QStringLiteral("Invalid property value"));
  setCheckState(v == 0 ? Qt::Unchecked : v == 1 ? Qt::Checked : Qt::PartiallyChecked);
}

// A click ticks an unticked box and unticks any other; it never greys one.
void OptionBox::nextCheckState() { setCheckState(checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked); }

EntryList::EntryList(const QString& name, QWidget* parent) : QListWidget(parent) {
  setObjectName(name);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

void EntryList::mouseDoubleClickEvent(QMouseEvent* event) {
  QListWidget::mouseDoubleClickEvent(event);
  emit DblClick();
}

void EntryList::keyPressEvent(QKeyEvent* event) {
  // Sent before the list handles the key, so a receiver connected directly still sees the old
  // current row.
  emit KeyDown(event->key(), static_cast<int>(event->modifiers()));
  QListWidget::keyPressEvent(event);
}

}  // namespace panel
