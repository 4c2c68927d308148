#pragma once
// Form21 "Kelmora Help": the macro quick reference, one row per script
// letter with what it does. Opened from the macro designer and the macro
// editor; closed by its close box.
#include <QWidget>

namespace automation {

class Form21 : public QWidget {
  Q_OBJECT
 public:
  explicit Form21(QWidget* parent = nullptr);
};

}  // namespace automation
