#pragma once
// The please-wait window "Processing Request", shown around long rewrites of
// the settings file. Use PleaseWait: it shows the window with the wait
// cursor and takes both away again on every way out, errors included.
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <array>

namespace core {

class PleaseWaitWindow : public QWidget {
 public:
  PleaseWaitWindow();

  QLabel* clockImage;                      // object name "imgClock"
  std::array<QLabel*, 3> messageLabels{};  // "lblUnloading(0)" to "lblUnloading(2)"

  // Loads (when needed) and shows the window without waiting, drawn at once.
  static PleaseWaitWindow* showNow();
  // Closes it when it is open.
  static void closeNow();
  static PleaseWaitWindow* current();

 private:
  void load();
};

class PleaseWait {
 public:
  PleaseWait();
  ~PleaseWait();
  PleaseWait(const PleaseWait&) = delete;
  PleaseWait& operator=(const PleaseWait&) = delete;

 private:
  bool cursorSet_ = false;
};

}  // namespace core
