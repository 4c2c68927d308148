#pragma once
// A list box whose picked() (its click) comes only from the user: a mouse press on a row
// (also on the row already selected), or Space or Enter on the row the
// keyboard is on. The arrow keys, Home, End and the page keys move the
// selection without a click, so a keyboard user walks to a row and then
// picks it. A row made current by the list taking the focus, by filling it
// or by code is never a click, and does not count as selected.
#include <QListWidget>

namespace automation {

class ClickList : public QListWidget {
  Q_OBJECT
 public:
  explicit ClickList(const QString& name, QWidget* parent = nullptr);
  // The selected row, -1 for none.
  int selectedRow() const;

 signals:
  // The user picked the selected row.
  void picked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace automation
