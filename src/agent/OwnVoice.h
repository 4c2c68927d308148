#pragma once
// Whether the microphone may be hearing the characters' own voice: with
// speakers, whatever a character says (an announcement, a reply, a document
// read aloud) reaches the microphone too. Each character holds a Playing
// while its voice plays; the dictation recogniser hears nothing while any is
// held, nor for a short tail after the last one ends (the sound still on its
// way through the room and the sound input's buffers).
#include <chrono>

namespace agent {

class OwnVoice {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kTail{300};

  // Held while one voice plays; several voices (characters) may play at once.
  class Playing {
   public:
    Playing();
    ~Playing();
    Playing(const Playing&) = delete;
    Playing& operator=(const Playing&) = delete;
  };

  // True while a voice plays, and until kTail after the last one ended.
  static bool heard(Clock::time_point now = Clock::now());
};

}  // namespace agent
