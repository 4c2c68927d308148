#pragma once
// What the user tunes of command recognition (the Speech Tuning window): how
// sure the recogniser must be before a command runs, the silence that ends
// an utterance and how long a listening session waits for speech.
namespace agent {

struct RecognitionTuning {
  int minConfidence = 0;          // 0..100: a command heard less surely is not run
  int endSilenceMs = 300;         // the silence that ends an utterance
  int sessionTimeoutMs = 10000;   // a session in which nobody speaks ends after this long
  bool operator==(const RecognitionTuning&) const = default;
};

}  // namespace agent
