// The count of character voices playing, and when the last one ended.
#include "agent/OwnVoice.h"

#include <mutex>

namespace agent {
namespace {

struct State {
  std::mutex mutex;
  int playing = 0;
  OwnVoice::Clock::time_point endedAt{};
  bool everEnded = false;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

OwnVoice::Playing::Playing() {
  State& s = state();
  std::lock_guard l(s.mutex);
  ++s.playing;
}

OwnVoice::Playing::~Playing() {
  State& s = state();
  std::lock_guard l(s.mutex);
  --s.playing;
  s.endedAt = Clock::now();
  s.everEnded = true;
}

bool OwnVoice::heard(Clock::time_point now) {
  State& s = state();
  std::lock_guard l(s.mutex);
  return s.playing > 0 || (s.everEnded && now < s.endedAt + kTail);
}

}  // namespace agent
