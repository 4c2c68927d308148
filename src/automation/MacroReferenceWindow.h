#pragma once
// MacroReferenceWindow "Kelmora Help": the macro quick reference, one row per script
// letter with what it does. Opened from the macro designer and the macro
// editor; closed by its close box.
#include <QWidget>

namespace automation {

class MacroReferenceWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MacroReferenceWindow(QWidget* parent = nullptr);
};

}  // namespace automation
