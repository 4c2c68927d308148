// A pause that lets the program go on handling window events.
#include "character/EventPause.h"

#include <algorithm>
#include <cmath>

#include "core/Utilities.h"

namespace character {

long long EventPause::milliseconds(float Number, int Unit) {
  double seconds = Number;
  switch (Unit) {
    case 1: seconds *= 60; break;
    case 2: seconds *= 3600; break;
    case 3: seconds /= 1000; break;
    default: break;
  }
  if (!(seconds > 0)) return 0;
  return std::llround(std::min(seconds, 1e9) * 1000);
}

void EventPause::pause(float Number, int Unit) { core::Utilities::WaitMilliseconds(milliseconds(Number, Unit)); }

}  // namespace character
