// Reading and writing mouse recording files, field by field.
#include "automation/MouseRecording.h"

#include <QFile>
#include <QSaveFile>

namespace automation {

namespace {

// Appends v low byte first, whatever the machine's own byte order. Going through the unsigned type
// keeps the bit pattern and makes the shifts bring in zeros: -2 is written as FE FF FF FF.
void put32(QByteArray& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>((u >> (8 * i)) & 0xFF));
}
void put16(QByteArray& out, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  out.append(static_cast<char>(u & 0xFF));
  out.append(static_cast<char>((u >> 8) & 0xFF));
}
// Undoes put32. Each char passes through unsigned char first, because a signed char holding FF
// would widen to FFFFFFFF and spoil the higher bytes. There is no bounds check: the caller must
// have four bytes at p.
std::int32_t get32(const char* p) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= std::uint32_t(static_cast<unsigned char>(p[i])) << (8 * i);
  return static_cast<std::int32_t>(u);
}
std::int16_t get16(const char* p) {
  const auto u = static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8));
  return static_cast<std::int16_t>(u);
}

// Writes field by field instead of copying the struct, which compilers normally pad between
// Reserved and Count. The order must match the offsets in getStep: five 4-byte fields, 2 bytes and
// 4 bytes make 26.
void putStep(QByteArray& out, const MouseStep& s) {
  put32(out, s.X);
  put32(out, s.Y);
  put32(out, s.ClickX);
  put32(out, s.ClickY);
  put32(out, s.Button);
  put16(out, s.Reserved);
  put32(out, s.Count);
}

// Needs 26 readable bytes at p. Count starts at offset 22, not a multiple of four, which does no
// harm because get32 puts the value together from single bytes.
MouseStep getStep(const char* p) {
  MouseStep s;
  s.X = get32(p);
  s.Y = get32(p + 4);
  s.ClickX = get32(p + 8);
  s.ClickY = get32(p + 12);
  s.Button = get32(p + 16);
  s.Reserved = get16(p + 20);
  s.Count = get32(p + 22);
  return s;
}

}  // namespace

QByteArray encodeMouseRecording(const MouseSamples& samples) {
  QByteArray out;
  out.reserve(static_cast<qsizetype>(samples.size() + 1) * kMouseStepBytes);
  MouseStep head;
  head.Count = static_cast<std::int32_t>(samples.size());
  putStep(out, head);
  // Takes each sample by value, so clearing Count changes the copy and not the caller's recording.
  for (MouseStep s : samples) {
    s.Count = 0;
    putStep(out, s);
  }
  return out;
}

DecodedRecording decodeMouseRecording(const QByteArray& bytes) {
  DecodedRecording r;
  const qsizetype size = bytes.size();
  if (size == 0) {
    r.problem = QStringLiteral("the file is empty");
    return r;
  }
  // Past this check the size is at least one whole record, so reading the count at offset 22 stays
  // inside the bytes.
  if (size % kMouseStepBytes != 0) {
    r.problem = QStringLiteral("its size (%1 bytes) is not a whole number of %2-byte records")
                    .arg(size)
                    .arg(kMouseStepBytes);
    return r;
  }
  const std::int32_t count = get32(bytes.constData() + 22);
  // Leaves out record 0: 78 bytes are 3 records, so 2 samples are held.
  const qsizetype held = size / kMouseStepBytes - 1;
  if (count < 0) {
    r.problem = QStringLiteral("its sample count is negative (%1)").arg(count);
    return r;
  }
  if (count > kMaxMouseSamples) {
    r.problem = QStringLiteral("its sample count (%1) is more than the %2 samples a recording can hold")
                    .arg(count)
                    .arg(kMaxMouseSamples);
    return r;
  }
  if (count > held) {
    r.problem = QStringLiteral("it promises %1 samples but holds %2").arg(count).arg(held);
    return r;
  }
  // The count is known to be neither negative nor above the cap here, so the cast cannot turn it
  // into a huge reservation.
  r.samples.reserve(static_cast<std::size_t>(count));
  for (std::int32_t k = 1; k <= count; ++k) r.samples.push_back(getStep(bytes.constData() + k * kMouseStepBytes));
  return r;
}

MouseSamples readMouseRecording(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw MouseRecordingError(
        QStringLiteral("The mouse recording \"%1\" cannot be opened: %2").arg(path, f.errorString()).toStdString());
  // The size decides before the bytes are read: a huge file is refused
  // without reading it.
  const qint64 cap = qint64(kMaxMouseSamples + 1) * kMouseStepBytes;
  // The cap is 1,080,001 records of 26 bytes, 28,080,026 bytes; a file of exactly that size still
  // passes.
  if (f.size() > cap)
    throw MouseRecordingError(QStringLiteral("The mouse recording \"%1\" is damaged: it is larger (%2 bytes) than any "
                                             "recording can be")
                                  .arg(path)
                                  .arg(f.size())
                                  .toStdString());
  const QByteArray bytes = f.readAll();
  DecodedRecording r = decodeMouseRecording(bytes);
  if (!r.problem.isEmpty())
    throw MouseRecordingError(
        QStringLiteral("The mouse recording \"%1\" is damaged: %2.").arg(path, r.problem).toStdString());
  // The move is written out because a member of a local is not moved by a plain return; without it
  // all the samples would be copied.
  return std::move(r.samples);
}

void writeMouseRecording(const QString& path, const MouseSamples& samples) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    throw MouseRecordingError(
        QStringLiteral("The mouse recording \"%1\" cannot be written: %2").arg(path, f.errorString()).toStdString());
  const QByteArray bytes = encodeMouseRecording(samples);
  // A short write skips the commit, and the temporary file is then discarded when f is destroyed.
  if (f.write(bytes) != bytes.size() || !f.commit())
    throw MouseRecordingError(
        QStringLiteral("The mouse recording \"%1\" cannot be written: %2").arg(path, f.errorString()).toStdString());
}

}  // namespace automation
