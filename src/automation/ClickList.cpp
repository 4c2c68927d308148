// The list box of the macro windows.
#include "automation/ClickList.h"

#include <QMouseEvent>

namespace automation {

ClickList::ClickList(const QString& name, QWidget* parent) : QListWidget(parent) {
  setObjectName(name);
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) emit Click();
  });
}

void ClickList::mousePressEvent(QMouseEvent* event) {
  const int before = currentRow();
  const QListWidgetItem* hit = itemAt(event->position().toPoint());
  QListWidget::mousePressEvent(event);
  // The row did not change: a click on the selected row is a click too.
  if (hit && before >= 0 && currentRow() == before && row(hit) == before) emit Click();
}

}  // namespace automation
