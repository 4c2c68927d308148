#pragma once
// Mouse buttons and the pointer, for whatever window lies under the pointer,
// and the pointer as the user moves it (for the mouse recorder).
//
// The real backend injects button events through the X server's XTest
// extension and reads the pointer with XQueryPointer. Every button it pressed
// and did not release is released by releaseAll(). Positions are the X
// server's screen pixels (physical pixels, whatever scale Qt draws with).
// Between two samples it watches the buttons through XInput2's raw button
// events on the root window, so a click shorter than the time between two
// samples is still seen.
#include <QPoint>
#include <QString>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

namespace platform {

class MouseDeviceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MouseDevice {
 public:
  enum class Button { Left, Right, Middle };

  // The pointer at one sample: where it is, and whether the left and right
  // buttons are down now or went down at any moment since the previous
  // sample.
  struct PointerState {
    QPoint position;
    bool left = false;
    bool right = false;
    bool operator==(const PointerState&) const = default;
  };

  virtual ~MouseDevice() = default;

  // Button down / up at the pointer's position. Every event has reached the
  // window system when the call returns. Throw MouseDeviceError when no
  // display can be reached.
  virtual void press(Button b) = 0;
  virtual void release(Button b) = 0;
  // The pointer's position in screen pixels.
  virtual QPoint position() = 0;
  virtual void moveTo(const QPoint& p) = 0;
  // Releases every button this device still holds down.
  virtual void releaseAll() = 0;

  // Starts watching the buttons afresh: presses before this call are
  // forgotten. Throws MouseDeviceError like press().
  virtual void beginSampling() = 0;
  // One sample (see PointerState); the presses seen are forgotten afterwards.
  virtual PointerState sample() = 0;

  static std::shared_ptr<MouseDevice> createReal();
};

// A press and a release of one button (a click), released again when the
// press worked but the release failed part-way.
void clickButton(MouseDevice& mouse, MouseDevice::Button b);

// The double: records "down Left", "up Right", "move x,y". Samples come from
// `states`, front first; with none left, the pointer with no button down.
class RecordingMouseDevice final : public MouseDevice {
 public:
  std::vector<QString> events;
  QPoint pointer;
  std::deque<PointerState> states;
  int samplingStarts = 0;

  void press(Button b) override { events.push_back(QStringLiteral("down ") + name(b)); }
  void release(Button b) override { events.push_back(QStringLiteral("up ") + name(b)); }
  QPoint position() override { return pointer; }
  void moveTo(const QPoint& p) override {
    pointer = p;
    events.push_back(QStringLiteral("move %1,%2").arg(p.x()).arg(p.y()));
  }
  void releaseAll() override {}
  void beginSampling() override { ++samplingStarts; }
  PointerState sample() override {
    if (states.empty()) return {pointer, false, false};
    PointerState s = states.front();
    states.pop_front();
    return s;
  }
  static QString name(Button b) {
    switch (b) {
      case Button::Left: return QStringLiteral("Left");
      case Button::Right: return QStringLiteral("Right");
      case Button::Middle: return QStringLiteral("Middle");
    }
    return {};
  }
};

}  // namespace platform
