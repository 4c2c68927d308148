// The list box of the macro windows.
#include "automation/ClickList.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace automation {

ClickList::ClickList(const QString& name, QWidget* parent) : QListWidget(parent) {
  setObjectName(name);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

int ClickList::selectedRow() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

void ClickList::mousePressEvent(QMouseEvent* event) {
  QListWidgetItem* hit = itemAt(event->position().toPoint());
  QListWidget::mousePressEvent(event);
  if (!hit || event->button() != Qt::LeftButton || row(hit) < 0) return;
  // The press selected the row (or it was selected already): a click.
  if (selectedRow() == row(hit)) emit picked();
}

void ClickList::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool pick = (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
                    !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (!pick || currentRow() < 0) {
    QListWidget::keyPressEvent(event);
    return;
  }
  // The row the keyboard is on becomes the selected one, then the click.
  setCurrentRow(currentRow(), QItemSelectionModel::ClearAndSelect);
  event->accept();
  emit picked();
}

}  // namespace automation
