#pragma once
// The sound the command recogniser reads, shared with the dictation
// recogniser: one microphone (or one $KELMORI_AUDIO_IN feed) serves both, so
// a file dropped into the feed folder is heard once, by whoever listens.
//
// The reader of the open input publishes every block it reads; listeners get
// a copy on the reader's thread (they must only queue it). live() tells
// whether someone publishes at all: a listener that finds nobody opens the
// input itself.
#include <cstdint>
#include <functional>

namespace agent {

class AudioTap {
 public:
  using Listener = std::function<void(const int16_t* samples, int count)>;

  // Called by the reader of the open input for every block it read.
  static void publish(const int16_t* samples, int count);
  // True when a block was published within the last quarter of a second.
  static bool live();

  // Returns an id for unsubscribe().
  static int subscribe(Listener listener);
  // After it returns, the listener is no longer called.
  static void unsubscribe(int id);
};

}  // namespace agent
