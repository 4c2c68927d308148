// Rebuilding the float mixture weights of a speech model from its compact
// one-byte-per-weight form, for the speaker adaptation tools.
#include "agent/MixtureWeights.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <vector>

namespace agent {
namespace {

// The input is read into memory whole, so its size is limited before readAll().
constexpr qint64 kMaxSendumpBytes = 256 * 1024 * 1024;

// A cursor over the file's bytes. It holds a reference, so the array must outlive it. A read that
// would run past the end returns false and leaves the position where it was.
class Reader {
 public:
  explicit Reader(const QByteArray& d) : d_(d) {}
  bool int32(qint32* v, bool swap) {
    if (pos_ + 4 > d_.size()) return false;
    qint32 raw;
    // Copied rather than cast, since the header strings can have any length and leave the number
    // at an unaligned position.
    std::memcpy(&raw, d_.constData() + pos_, 4);
    pos_ += 4;
    *v = swap ? qbswap(raw) : raw;
    return true;
  }
  bool bytes(qsizetype n, QByteArray* out) {
    if (n < 0 || pos_ + n > d_.size()) return false;
    *out = d_.mid(pos_, n);
    pos_ += n;
    return true;
  }
  qsizetype left() const { return d_.size() - pos_; }
  const uchar* here() const { return reinterpret_cast<const uchar*>(d_.constData() + pos_); }

 private:
  const QByteArray& d_;
  qsizetype pos_ = 0;
};

void putU32(QByteArray& out, quint32 v) {
  char b[4];
  qToLittleEndian(v, b);
  out.append(b, 4);
}

}  // namespace

// All checks on the input come before the output is opened, so a refused input leaves an existing
// output file alone. *shape is filled as soon as the sizes hold, even if writing fails later.
bool MixtureWeights::rebuild(const QString& sendump, const QString& mixtureWeights, QString* error,
                             MixtureWeightsShape* shape) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  QFile in(sendump);
  if (!in.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read %1: %2").arg(sendump, in.errorString()));
  if (in.size() > kMaxSendumpBytes) return fail(QStringLiteral("%1 is too large for a mixture weight file").arg(sendump));
  const QByteArray data = in.readAll();
  Reader r(data);
  const QString bad = QStringLiteral("%1 is no compact mixture weight file: %2").arg(sendump);

  // Header strings, each with its length first; a length of 0 ends them.
  // The first length tells the byte order.
  qint32 n = 0;
  if (!r.int32(&n, false)) return fail(bad.arg(QStringLiteral("it is empty")));
  // A length from 1 to 999 read in the wrong byte order always falls outside that range: 20 would
  // appear as 335544320. So one test settles the order, and the second test refuses what fits
  // neither.
  const bool swap = n < 1 || n > 999;
  if (swap) n = qbswap(n);
  if (n < 1 || n > 999) return fail(bad.arg(QStringLiteral("no header")));
  int features = 0;
  for (int count = 0;; ++count) {
    if (count > 10000) return fail(bad.arg(QStringLiteral("the header does not end")));
    QByteArray text;
    if (!r.bytes(n, &text)) return fail(bad.arg(QStringLiteral("the header is cut short")));
    // The name and its space take 14 characters. Zero bytes in the string are removed, as toInt()
    // would otherwise fail and give 0.
    if (text.startsWith("feature_count ")) features = text.mid(14).trimmed().replace('\0', "").toInt();
    if (text.startsWith("cluster_count ") && text.mid(14).trimmed().replace('\0', "").toInt() != 0)
      return fail(bad.arg(QStringLiteral("clustered weights are not supported")));
    if (!r.int32(&n, swap)) return fail(bad.arg(QStringLiteral("the header is cut short")));
    if (n == 0) break;
    if (n < 0 || n > 1 << 20) return fail(bad.arg(QStringLiteral("a header string has a bad length")));
  }
  qint32 codewords = 0, senones = 0;
  if (!r.int32(&codewords, swap) || !r.int32(&senones, swap))
    return fail(bad.arg(QStringLiteral("no codeword and senone counts")));
  if (codewords < 1 || codewords > 4096 || senones < 1 || senones > 1 << 20)
    return fail(bad.arg(QStringLiteral("%1 codewords and %2 senones").arg(codewords).arg(senones)));
  // Widened before multiplying: the limits above allow a product of 2^32, more than an int holds.
  // Both counts are at least 1, so the remainder below never divides by zero.
  const qsizetype plane = qsizetype(codewords) * senones;
  // Without a usable feature_count the number follows from the bytes left: 128 codewords and 5126
  // senones make 656128 bytes per feature, so 1968384 bytes mean 3 features.
  if (features == 0 && r.left() % plane == 0) features = int(r.left() / plane);
  // The size has to match exactly; this keeps every index in the loops below inside the data.
  if (features < 1 || features > 16 || r.left() != plane * features)
    return fail(bad.arg(QStringLiteral("%1 bytes of weights where %2 features of %3 x %4 were expected")
                            .arg(r.left())
                            .arg(features)
                            .arg(codewords)
                            .arg(senones)));
  if (shape) *shape = {features, codewords, senones};

  // Byte v stands for the probability 1.0001^-(v << 10).
  std::vector<float> byValue(256);
  // Byte 0 gives 1 and byte 1 about 0.903. Even byte 255 stays above zero, so the sum of a row can
  // never be 0.
  for (int v = 0; v < 256; ++v) byValue[size_t(v)] = float(std::pow(1.0001, -double(v << 10)));
  const uchar* w = r.here();  // [feature][codeword][senone]
  std::vector<float> out(size_t(senones) * size_t(features) * size_t(codewords));  // [senone][feature][codeword]
  for (int f = 0; f < features; ++f) {
    for (int s = 0; s < senones; ++s) {
      float* row = &out[(size_t(s) * size_t(features) + size_t(f)) * size_t(codewords)];
      double sum = 0;
      for (int c = 0; c < codewords; ++c) {
        // Turns the file's order around. With 3 features, 128 codewords and 5126 senones, feature
        // 1, codeword 2, senone 5 is read from (128 + 2) * 5126 + 5 = 666385 and stored at (5 * 3
        // + 1) * 128 + 2 = 2050.
        row[c] = byValue[w[(qsizetype(f) * codewords + c) * senones + s]];
        sum += row[c];
      }
      // Weights rounded to one byte rarely add up to 1, so each row is divided by its own sum.
      for (int c = 0; c < codewords; ++c) row[c] = float(row[c] / sum);
    }
  }

  // The training tools' parameter file: a text header, the byte-order mark,
  // the three dimensions, the value count, the values.
  QByteArray bytes = "s3\nversion 1.0\nendhdr\n";
  // Written as 44 33 22 11, which tells a reader that the numbers after it are little-endian too,
  // whatever machine wrote them.
  putU32(bytes, 0x11223344u);
  putU32(bytes, quint32(senones));
  putU32(bytes, quint32(features));
  putU32(bytes, quint32(codewords));
  putU32(bytes, quint32(out.size()));
  const qsizetype head = bytes.size();
  bytes.resize(head + qsizetype(out.size() * sizeof(float)));
  // Taken after resize(), which may move the buffer.
  char* dst = bytes.data() + head;
  for (float v : out) {
    qToLittleEndian(v, dst);
    dst += 4;
  }
  QSaveFile save(mixtureWeights);
  if (!save.open(QIODevice::WriteOnly) || save.write(bytes) != bytes.size() || !save.commit())
    return fail(QStringLiteral("cannot write %1: %2").arg(mixtureWeights, save.errorString()));
  return true;
}

}  // namespace agent
