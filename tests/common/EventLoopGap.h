#pragma once
// How long this thread's event loop was held: a timer on it fires every 20 ms
// from construction, and longestMs() is the longest time between two firings
// (or from the start, or up to now). A window's thread that never waits shows
// a few tens of milliseconds; a blocking call shows its whole length.
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace testing_support {

class EventLoopGap {
 public:
  EventLoopGap() {
    clock_.start();
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { note(); });
    timer_.start();
  }
  qint64 longestMs() {
    note();
    return longest_;
  }

 private:
  void note() {
    const qint64 now = clock_.elapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }

  QElapsedTimer clock_;
  QTimer timer_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

}  // namespace testing_support
