#pragma once
// The last few seconds of sound the recogniser has heard, kept whether a
// listening session is open or not: a session starts from the sound since
// the last decision (the mark), so that a command said while no session was
// open, or an utterance in progress when listening was switched off and on
// again in one go, is not lost.
//
// Positions count samples from the start of the input. Only the newest
// `capacity` samples are kept; the mark never points before them and never
// moves back.
#include <cstdint>
#include <vector>

namespace agent {

class SessionBuffer {
 public:
  explicit SessionBuffer(int64_t capacity);

  void append(const int16_t* samples, int64_t count);
  // Copies up to `count` samples from position `from` (clamped to the kept
  // sound) into `out`; returns how many were copied.
  int64_t read(int64_t from, int16_t* out, int64_t count) const;

  int64_t begin() const { return end_ - size_; }  // the oldest kept sample
  int64_t end() const { return end_; }            // the next sample to come
  int64_t mark() const { return mark_ < begin() ? begin() : mark_; }
  // Moves the mark forward to `position` (clamped to end()); never back.
  void advanceMark(int64_t position);

 private:
  std::vector<int16_t> ring_;
  int64_t end_ = 0;
  int64_t size_ = 0;
  int64_t mark_ = 0;
};

}  // namespace agent
