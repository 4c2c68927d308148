#pragma once
// The hidden hand-over receiver "Call Monitor": lists the hand-over texts it
// has received and retires them one by one (the list is for display only).
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace core {

class HandOverMonitor : public QWidget {
 public:
  HandOverMonitor();

  // The most texts the list keeps: a flood of hand-overs drops the oldest
  // ones waiting (the list is for display only).
  static constexpr int kMaxCalls = 100;

  // Keeps the text (once: a text already listed is not added again) and
  // redraws the list.
  void addCall(const QString& callId);

  QListWidget* callList;  // object name "lstActive"
  QTimer actionTimer;     // takes the next text every second

  QStringList activeCalls;
  QString currentCall;
  bool ready = false;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void load();
  void redraw();
  void takeNextCall();
  void retire();
  QTimer pause_;
};

}  // namespace core
