#pragma once
// The mouse recorder's recording and the mouse player's replay, kept apart
// from the recorder window (MouseRecorderWindow): the window's two 10 ms timers drive
// them, but what was recorded stays here when the window closes, so a
// "stopmouse" after the window was closed saves exactly the samples taken.
//
// A recording and a replay each have their own samples and position: a
// replay that runs while the user records (a mouse-script command spoken
// meanwhile) is recorded like any other movement and never mixes its steps
// into the recording.
#include <QPoint>
#include <QString>
#include <cstdint>
#include <optional>

#include "automation/MouseRecording.h"
#include "platform/MouseDevice.h"

namespace automation {

class MouseSession {
 public:
  // ---- recording ----
  // Starts a recording afresh (samples dropped); the device forgets the
  // presses it saw before.
  void startRecording(platform::MouseDevice& mouse);
  // One sampler tick: the sample appended, its number returned. Buttons are
  // not looked at during the first 49 ticks of the program's run. Nothing is
  // appended once the recording holds kMaxMouseSamples (`full` then).
  struct Sampled {
    int n = 0;
    MouseStep step;
    bool full = false;
  };
  Sampled sampleTick(platform::MouseDevice& mouse);
  void stopRecording() { recording_ = false; }
  bool recording() const { return recording_; }
  const MouseSamples& samples() const { return recorded_; }
  // The sampler's ticks since the program started.
  std::int64_t ticks() const { return ticks_; }

  // ---- replay ----
  // Starts replaying these steps from the first; the hold counters start
  // afresh.
  void startReplay(MouseSamples steps);
  // One player tick. `ended`: the steps ran out (the replay is over and its
  // steps dropped); otherwise the step number and what it did.
  struct Replayed {
    bool ended = false;
    int n = 0;
    QPoint moved;
    // "Left" / "Right" when this step clicked, at `clickAt`.
    QString clicked;
    QPoint clickAt;
  };
  Replayed replayTick(platform::MouseDevice& mouse);
  void stopReplay();
  bool replaying() const { return replaying_; }
  int replayPosition() const { return replayIndex_; }

 private:
  bool recording_ = false;
  MouseSamples recorded_;
  std::int64_t ticks_ = 0;

  bool replaying_ = false;
  MouseSamples replay_;
  int replayIndex_ = 0;
  std::int32_t leftHold_ = 0;
  std::int32_t rightHold_ = 0;
};

// The one session of the program's run.
MouseSession& mouseSession();

// The step counter as the recorder shows it: 5 → "00:0:5", 123 → "01:2:3",
// 123456 → "1234:5:6".
QString stepCounterText(int n);

}  // namespace automation
