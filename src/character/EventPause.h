#pragma once
// EventPause: a pause that keeps window events flowing, in seconds, minutes,
// hours or milliseconds. It sleeps in a nested event loop until its own
// deadline on the monotonic clock, so it keeps no processor busy and does not
// care about midnight.
namespace character {

class EventPause {
 public:
  // Unit: 0 seconds, 1 minutes, 2 hours, 3 milliseconds; any other value
  // counts as seconds.
  void pause(float Number, int Unit);
  // The length of such a pause in milliseconds (0 for a negative one).
  static long long milliseconds(float Number, int Unit);
};

}  // namespace character
