// The recording and the replay of the mouse recorder.
#include "automation/MouseSession.h"

namespace automation {

void MouseSession::startRecording(platform::MouseDevice& mouse) {
  mouse.beginSampling();
  recorded_.clear();
  recording_ = true;
}

MouseSession::Sampled MouseSession::sampleTick(platform::MouseDevice& mouse) {
  Sampled out;
  if (recorded_.size() >= static_cast<std::size_t>(kMaxMouseSamples)) {
    out.full = true;
    out.n = static_cast<int>(recorded_.size());
    return out;
  }
  ++ticks_;
  const platform::MouseDevice::PointerState s = mouse.sample();
  MouseStep step;
  step.X = s.position.x();
  step.Y = s.position.y();
  // The first 49 ticks of the program's run take positions only.
  if (ticks_ >= 50) {
    const std::int32_t button = s.left ? kButtonLeft : s.right ? kButtonRight : kButtonNone;
    if (button != kButtonNone) {
      step.ClickX = step.X;
      step.ClickY = step.Y;
      step.Button = button;
    }
  }
  recorded_.push_back(step);
  out.n = static_cast<int>(recorded_.size());
  out.step = step;
  return out;
}

void MouseSession::startReplay(MouseSamples steps) {
  replay_ = std::move(steps);
  replayIndex_ = 0;
  leftHold_ = rightHold_ = 0;
  replaying_ = true;
}

void MouseSession::stopReplay() {
  replaying_ = false;
  replay_.clear();
  replay_.shrink_to_fit();
  replayIndex_ = 0;
}

MouseSession::Replayed MouseSession::replayTick(platform::MouseDevice& mouse) {
  Replayed out;
  if (!replaying_ || replayIndex_ >= static_cast<int>(replay_.size())) {
    stopReplay();
    out.ended = true;
    return out;
  }
  const MouseStep& step = replay_[static_cast<std::size_t>(replayIndex_)];
  out.n = ++replayIndex_;
  out.moved = QPoint(step.X, step.Y);
  mouse.moveTo(out.moved);
  // The button code decides whether a step clicks: a click at the screen's
  // left or top edge (x or y 0) is replayed too. A press held over several
  // samples is one click, at its first sample.
  const bool left = step.Button == kButtonLeft;
  const bool right = step.Button == kButtonRight;
  if (left || right) {
    std::int32_t& hold = left ? leftHold_ : rightHold_;
    ++hold;
    if (hold == 1) {
      out.clickAt = QPoint(step.ClickX, step.ClickY);
      if (out.clickAt != out.moved) mouse.moveTo(out.clickAt);
      platform::clickButton(mouse, left ? platform::MouseDevice::Button::Left : platform::MouseDevice::Button::Right);
      out.clicked = left ? QStringLiteral("Left") : QStringLiteral("Right");
    }
  } else if (step.Button == kButtonNone) {
    leftHold_ = rightHold_ = 0;
  }
  return out;
}

MouseSession& mouseSession() {
  static MouseSession session;
  return session;
}

QString stepCounterText(int n) {
  // The pattern "#00:0:#": digits fill from the right, "0" places show 0
  // when the digits have run out, digits left over go in front.
  const QString digits = n > 0 ? QString::number(n) : QString();
  const QString last = digits.right(1);
  QString rest = digits.left(qMax<qsizetype>(0, digits.size() - 1));
  const QString middle = rest.isEmpty() ? QStringLiteral("0") : rest.right(1);
  rest.chop(rest.isEmpty() ? 0 : 1);
  return rest.rightJustified(2, u'0') + u':' + middle + u':' + last;
}

}  // namespace automation
