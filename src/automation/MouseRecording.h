#pragma once
// Mouse recording files (".mrf"): one recording of the mouse recorder, the
// pointer's position at every 10 ms sample and the button seen down at it,
// which the player replays and a mouse-script voice command names.
//
// The file is a run of 26-byte records, nothing before, between or after
// them. Each record holds, little-endian two's complement and without gaps:
//   offset  0  X        32 bits   pointer x at the sample (screen pixels)
//   offset  4  Y        32 bits   pointer y
//   offset  8  ClickX   32 bits   x where a button was seen down, else 0
//   offset 12  ClickY   32 bits   y likewise
//   offset 16  Button   32 bits   48 left, 64 right, 0 none
//   offset 20  Reserved 16 bits   0
//   offset 22  Count    32 bits   record 0: the number of samples n; else 0
// Record 0 carries no sample: its Count is n and its other fields are 0.
// Records 1..n are the samples in the order taken. A file therefore has
// 26 × (n + 1) bytes.
//
// Reading checks the file before anything is allocated for it: a whole
// number of records, a count that is not negative, that the records hold,
// and that stays below a cap (kMaxMouseSamples). A damaged file is refused
// with a message that says what is wrong.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace automation {

struct MouseStep {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t ClickX = 0;
  std::int32_t ClickY = 0;
  std::int32_t Button = 0;
  std::int16_t Reserved = 0;
  std::int32_t Count = 0;
  bool operator==(const MouseStep&) const = default;
};

inline constexpr std::int32_t kButtonNone = 0;
inline constexpr std::int32_t kButtonLeft = 48;
inline constexpr std::int32_t kButtonRight = 64;
inline constexpr qsizetype kMouseStepBytes = 26;
// Three hours of samples at 10 ms (about 28 MB of file): the longest
// recording the recorder takes and the player reads.
inline constexpr std::int32_t kMaxMouseSamples = 3 * 60 * 60 * 100;

// The samples of a recording (the file's records 1..n).
using MouseSamples = std::vector<MouseStep>;

// A file that cannot be read, written or used; what() is the message for
// the user.
class MouseRecordingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file's bytes for these samples: record 0 with their number, then the
// samples, each with Count 0.
QByteArray encodeMouseRecording(const MouseSamples& samples);

// The samples of a file's bytes, or why they are no recording (empty
// `problem` when they are one). Records after the ones the count names are
// ignored.
struct DecodedRecording {
  MouseSamples samples;
  QString problem;
};
DecodedRecording decodeMouseRecording(const QByteArray& bytes);

// Reads a recording file; throws MouseRecordingError (a file that cannot be
// opened, or a damaged one) naming the file.
MouseSamples readMouseRecording(const QString& path);
// Writes a recording file through a temporary file renamed over the old
// one, so a failed write leaves the old file as it was. Throws
// MouseRecordingError naming the file.
void writeMouseRecording(const QString& path, const MouseSamples& samples);

}  // namespace automation
