#pragma once
// A list box whose Click comes as the user expects of a list: once for every
// change of the selected row (by mouse, keys or the program) and once more
// when the user clicks the row that is already selected.
#include <QListWidget>

namespace automation {

class ClickList : public QListWidget {
  Q_OBJECT
 public:
  explicit ClickList(const QString& name, QWidget* parent = nullptr);
  // ListIndex: the selected row, -1 for none.
  int ListIndex() const { return currentRow(); }

 signals:
  void Click();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace automation
