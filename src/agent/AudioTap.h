#pragma once
// The sound the command recogniser reads, shared with the dictation
// recogniser: one microphone (or one $KELMORI_AUDIO_IN feed) serves both, so
// a file dropped into the feed folder is heard once, by whoever listens.
//
// The reader says when it opened and closed the input and publishes every
// block it reads; listeners get a copy on the reader's thread (they must
// only queue it). live() tells whether a reader has the input open: a
// listener that finds none opens the input itself.
#include <cstdint>
#include <functional>

namespace agent {

class AudioTap {
 public:
  using Listener = std::function<void(const int16_t* samples, int count)>;

  // Called by the reader when it opened the input, and when it closed it
  // again (the input failed, or the reader ends).
  static void opened();
  static void closed();
  // Called by the reader for every block it read. True when a listener
  // took the block.
  static bool publish(const int16_t* samples, int count);
  // True while a reader has the input open: however late its next block
  // comes (a loaded machine), the input is still the shared one.
  static bool live();

  // Returns an id for unsubscribe().
  static int subscribe(Listener listener);
  // After it returns, the listener is no longer called.
  static void unsubscribe(int id);
};

}  // namespace agent
