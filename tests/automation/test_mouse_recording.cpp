// Mouse recording files: the exact bytes a recording is saved as, the
// samples read back, and damaged files refused with a message that says
// what is wrong (never a crash or a huge allocation).
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <limits>
#include <QTemporaryDir>

#include "TestHelpers.h"
#include "automation/MouseRecording.h"

namespace {

using namespace automation;

QByteArray le32(std::int32_t v) {
  QByteArray b;
  for (int i = 0; i < 4; ++i) b.append(char((std::uint32_t(v) >> (8 * i)) & 0xFF));
  return b;
}

MouseStep sample(int x, int y, std::int32_t button = kButtonNone) {
  MouseStep s;
  s.X = x;
  s.Y = y;
  if (button != kButtonNone) {
    s.ClickX = x;
    s.ClickY = y;
    s.Button = button;
  }
  return s;
}

TEST(MouseRecordingFile, GoldenBytes) {
  // No sample: one record of 26 zero bytes.
  EXPECT_EQ(encodeMouseRecording({}), QByteArray(26, '\0'));

  // Three samples, the second with the left button down, the third left of
  // and above the screen (negative).
  const MouseSamples three = {sample(0x0102, 0x0304), sample(10, 20, kButtonLeft), sample(-2, -70000)};
  const QByteArray bytes = encodeMouseRecording(three);
  ASSERT_EQ(bytes.size(), 104);
  EXPECT_EQ(bytes.left(22), QByteArray(22, '\0'));
  EXPECT_EQ(bytes.mid(22, 4), le32(3));
  const QByteArray r1 = QByteArray::fromHex("02010000" "04030000" "00000000" "00000000" "00000000" "0000" "00000000");
  const QByteArray r2 = QByteArray::fromHex("0a000000" "14000000" "0a000000" "14000000" "30000000" "0000" "00000000");
  const QByteArray r3 = QByteArray::fromHex("feffffff" "90eefeff" "00000000" "00000000" "00000000" "0000" "00000000");
  EXPECT_EQ(bytes.mid(26, 26).toHex(), r1.toHex());
  EXPECT_EQ(bytes.mid(52, 26).toHex(), r2.toHex());
  EXPECT_EQ(bytes.mid(78, 26).toHex(), r3.toHex());
  // The Count fields of the samples are zero (bytes 48, 74, 100).
  for (int at : {48, 74, 100}) EXPECT_EQ(bytes.mid(at, 4), le32(0)) << at;

  const DecodedRecording back = decodeMouseRecording(bytes);
  EXPECT_TRUE(back.problem.isEmpty()) << back.problem.toStdString();
  EXPECT_EQ(back.samples, three);
}

TEST(MouseRecordingFile, ARightClickIs64AndReadsBackFieldByField) {
  const QByteArray bytes = encodeMouseRecording({sample(7, 9, kButtonRight)});
  EXPECT_EQ(bytes.mid(26 + 16, 4), le32(64));
  const DecodedRecording back = decodeMouseRecording(bytes);
  ASSERT_EQ(back.samples.size(), 1u);
  EXPECT_EQ(back.samples[0].ClickX, 7);
  EXPECT_EQ(back.samples[0].ClickY, 9);
  EXPECT_EQ(back.samples[0].Button, kButtonRight);
}

TEST(MouseRecordingFile, RecordsBeyondTheCountAreIgnored) {
  // A file with one record more than its count names still plays its count.
  QByteArray bytes = encodeMouseRecording({sample(1, 2), sample(3, 4)});
  bytes.replace(22, 4, le32(1));
  const DecodedRecording back = decodeMouseRecording(bytes);
  EXPECT_TRUE(back.problem.isEmpty());
  EXPECT_EQ(back.samples, (MouseSamples{sample(1, 2)}));
}

TEST(MouseRecordingFile, DamagedFilesAreRefusedWithTheirReason) {
  const QByteArray good = encodeMouseRecording({sample(1, 2), sample(3, 4)});
  auto withCount = [&](std::int32_t n) {
    QByteArray b = good;
    b.replace(22, 4, le32(n));
    return b;
  };
  struct Case {
    const char* what;
    QByteArray bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", QByteArray(), "the file is empty"},
      {"short", QByteArray(25, '\0'), "its size (25 bytes) is not a whole number of 26-byte records"},
      {"odd size", good + QByteArray(3, '\0'), "its size (81 bytes) is not a whole number of 26-byte records"},
      {"count too large", withCount(3), "it promises 3 samples but holds 2"},
      {"count huge", withCount(0x7fffffff), "is more than the 1080000 samples a recording can hold"},
      {"negative", withCount(-1), "its sample count is negative (-1)"},
      {"most negative", withCount(std::numeric_limits<std::int32_t>::min()), "is negative"},
  };
  for (const Case& c : cases) {
    const DecodedRecording r = decodeMouseRecording(c.bytes);
    EXPECT_TRUE(r.samples.empty()) << c.what;
    EXPECT_TRUE(r.problem.contains(QString::fromUtf8(c.reason))) << c.what << ": " << r.problem.toStdString();
  }
}

TEST(MouseRecordingFile, FilesOnDiskNameThemselvesInTheirErrors) {
  QTemporaryDir dir;
  const QString damaged = dir.filePath(QStringLiteral("bad.mrf"));
  testing_support::writeAll(damaged, QByteArray(30, '\1'));
  try {
    readMouseRecording(damaged);
    FAIL() << "a damaged file was read";
  } catch (const MouseRecordingError& e) {
    const QString text = QString::fromUtf8(e.what());
    EXPECT_TRUE(text.contains(damaged)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("damaged"))) << text.toStdString();
  }
  EXPECT_THROW(readMouseRecording(dir.filePath(QStringLiteral("missing.mrf"))), MouseRecordingError);
  // Larger than any recording: refused by its size, before it is read.
  const QString huge = dir.filePath(QStringLiteral("huge.mrf"));
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(qint64(kMaxMouseSamples + 2) * kMouseStepBytes));
  }
  EXPECT_THROW(readMouseRecording(huge), MouseRecordingError);
}

TEST(MouseRecordingFile, AShortRecordingReplacesALongerFileWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.mrf"));
  writeMouseRecording(path, MouseSamples(40, sample(5, 5)));
  writeMouseRecording(path, {sample(1, 1)});
  EXPECT_EQ(QFileInfo(path).size(), 52);
  EXPECT_EQ(readMouseRecording(path), (MouseSamples{sample(1, 1)}));
  // A folder that cannot take the file: an error naming it, the old file
  // untouched.
  EXPECT_THROW(writeMouseRecording(dir.filePath(QStringLiteral("no/such/folder/t.mrf")), {}), MouseRecordingError);
}

}  // namespace
