// The recogniser's sound input from WAV files ($KELMORI_AUDIO_IN): reading
// WAV files, a folder's files in name order (late ones too, each once), the
// silence between them, the pace of real time, and the low noise that
// makes the feed sound like a microphone.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "agent/AudioInput.h"
#include "agent/AudioWav.h"
#include "support/speech_corpus.h"

using namespace agent;

namespace {

// A PCM WAV file of `samples` (interleaved when `channels` > 1).
void writeSamples(const QString& path, const std::vector<int16_t>& samples, int rate = 16000, int channels = 1,
                  int bits = 16) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(speech_support::pcmWav(samples, rate, channels, bits));
}

// A PCM WAV file of `frames` frames, every sample `value`.
void writeWav(const QString& path, int frames, int16_t value, int rate = 16000, int channels = 1, int bits = 16) {
  writeSamples(path, std::vector<int16_t>(size_t(frames) * size_t(channels), value), rate, channels, bits);
}

double rms(const std::vector<int16_t>& s, size_t from, size_t to) {
  double e = 0;
  for (size_t i = from; i < to; ++i) e += double(s[i]) * s[i];
  return std::sqrt(e / double(to - from));
}

// Reads `n` samples and returns the runs of equal non-zero values, e.g.
// {100, 200} for a run of 100s followed (after silence) by 200s.
std::vector<int> runs(AudioInput& in, int n) {
  std::vector<int> out;
  std::vector<int16_t> buf(static_cast<size_t>(n), 0);
  EXPECT_TRUE(in.read(buf.data(), n));
  int last = 0;
  for (int16_t s : buf) {
    if (s != 0 && s != last) out.push_back(s);
    last = s;
  }
  return out;
}

AudioOptions fast() {
  AudioOptions o;
  o.pace = 1000.0;
  o.gapMs = 20;
  return o;
}

TEST(AudioWav, ReadsAndConvertsToSixteenKilohertzMono) {
  QTemporaryDir dir;
  writeWav(dir.filePath("a.wav"), 1600, 1000);
  const WavData a = AudioWav::read(dir.filePath("a.wav"));
  ASSERT_TRUE(a.error.isEmpty());
  ASSERT_EQ(a.samples.size(), 1600u);
  EXPECT_EQ(a.samples[800], 1000);

  writeWav(dir.filePath("b.wav"), 800, 2560, 8000, 2, 8);  // 8 kHz stereo 8-bit
  const WavData b = AudioWav::read(dir.filePath("b.wav"));
  ASSERT_TRUE(b.error.isEmpty()) << b.error.toStdString();
  EXPECT_EQ(b.samples.size(), 1600u);
  EXPECT_EQ(b.samples[700], 2560);

  QFile bad(dir.filePath("c.wav"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("this is no sound at all");
  bad.close();
  EXPECT_TRUE(AudioWav::read(dir.filePath("c.wav")).error.contains("no WAV file"));
  EXPECT_FALSE(AudioWav::read(dir.filePath("missing.wav")).error.isEmpty());
}

// Converting the rate keeps what 16 kHz can carry and drops what it
// cannot: a tone above 8 kHz must not come back as a tone inside the speech
// band (as plain interpolation makes it).
TEST(AudioWav, RateConversionKeepsTheSpeechBandAndDropsWhatWouldFoldIntoIt) {
  struct Case {
    int rate;
    double hz;
    bool kept;
  };
  const Case cases[] = {{44100, 1000, true}, {44100, 6000, true},   {44100, 12000, false}, {22050, 3000, true},
                        {22050, 9500, false}, {48000, 15000, false}, {8000, 1000, true},    {11025, 4000, true}};
  QTemporaryDir dir;
  const double pi = std::acos(-1.0);
  for (const Case& c : cases) {
    std::vector<int16_t> tone(size_t(c.rate));  // one second
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(std::lround(8000.0 * std::sin(2 * pi * c.hz * double(i) / c.rate)));
    const QString path = dir.filePath(QStringLiteral("t%1-%2.wav").arg(c.rate).arg(c.hz));
    writeSamples(path, tone, c.rate);
    const WavData w = AudioWav::read(path);
    ASSERT_TRUE(w.error.isEmpty()) << w.error.toStdString();
    ASSERT_NEAR(double(w.samples.size()), 16000.0, 2.0);
    // The middle, away from the edges of the file.
    const double level = rms(w.samples, 2000, 14000) / (8000.0 / std::sqrt(2.0));
    if (c.kept) EXPECT_NEAR(level, 1.0, 0.05) << c.rate << " Hz file, " << c.hz << " Hz tone";
    else EXPECT_LT(level, 0.03) << c.rate << " Hz file, " << c.hz << " Hz tone";
  }
}

TEST(AudioFeed, FolderFilesComeInNameOrderEachOnceAndLateOnesToo) {
  QTemporaryDir dir;
  writeWav(dir.filePath("b.wav"), 1600, 200);
  writeWav(dir.filePath("a.wav"), 1600, 100);
  writeWav(dir.filePath("c.txt"), 1600, 999);       // not a WAV name: never taken
  writeWav(dir.filePath("d.wav.part"), 1600, 999);  // still being written
  QString error;
  auto in = AudioInputs::openFeed(dir.path(), fast(), &error);
  ASSERT_TRUE(in) << error.toStdString();
  EXPECT_EQ(runs(*in, 16000), (std::vector<int>{100, 200}));
  EXPECT_EQ(runs(*in, 8000), std::vector<int>{});  // silence after the last file

  // Files that appear later: taken in name order, even one whose name sorts
  // before the files already played.
  writeWav(dir.filePath("e.wav"), 1600, 300);
  writeWav(dir.filePath("0.wav"), 1600, 400);
  ASSERT_TRUE(QFile::rename(dir.filePath("d.wav.part"), dir.filePath("d.wav")));
  EXPECT_EQ(runs(*in, 24000), (std::vector<int>{400, 999, 300}));
  EXPECT_EQ(runs(*in, 8000), std::vector<int>{});
}

TEST(AudioFeed, SilenceSeparatesFilesAndFollowsTheLast) {
  QTemporaryDir dir;
  writeWav(dir.filePath("a.wav"), 1600, 100);
  writeWav(dir.filePath("b.wav"), 1600, 100);
  auto in = AudioInputs::openFeed(dir.path(), fast(), nullptr);
  ASSERT_TRUE(in);
  // Two runs of the same value: there was silence between them.
  EXPECT_EQ(runs(*in, 16000), (std::vector<int>{100, 100}));
}

TEST(AudioFeed, ASingleFileIsPlayedOnceThenSilence) {
  QTemporaryDir dir;
  writeWav(dir.filePath("one.wav"), 3200, 500);
  auto in = AudioInputs::openFeed(dir.filePath("one.wav"), fast(), nullptr);
  ASSERT_TRUE(in);
  EXPECT_EQ(runs(*in, 8000), std::vector<int>{500});
  EXPECT_EQ(runs(*in, 16000), std::vector<int>{});
}

TEST(AudioFeed, UnusableInputsAreReported) {
  QTemporaryDir dir;
  QString error;
  EXPECT_FALSE(AudioInputs::openFeed(dir.filePath("nothing-here"), fast(), &error));
  EXPECT_TRUE(error.contains("nothing-here"));
  QFile bad(dir.filePath("bad.wav"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("RIFF....WAVEjunk");
  bad.close();
  EXPECT_FALSE(AudioInputs::openFeed(dir.filePath("bad.wav"), fast(), &error));
  EXPECT_FALSE(error.isEmpty());

  qputenv("KELMORI_AUDIO_IN", dir.filePath("nothing-here").toLocal8Bit());
  EXPECT_FALSE(AudioInputs::available());
  EXPECT_FALSE(AudioInputs::open(fast(), &error));
  qputenv("KELMORI_AUDIO_IN", dir.path().toLocal8Bit());
  EXPECT_TRUE(AudioInputs::available());
  qunsetenv("KELMORI_AUDIO_IN");
}

// Like a microphone: the feed's time runs while nobody reads, and the
// stretches without a file carry low noise at the level asked for.
TEST(AudioFeed, TimeRunsWhileNobodyReads) {
  QTemporaryDir dir;
  writeWav(dir.filePath("a.wav"), 1600, 100);  // 0.1 s
  AudioOptions o;
  o.pace = 1.0;
  auto in = AudioInputs::openFeed(dir.filePath("a.wav"), o, nullptr);
  ASSERT_TRUE(in);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // 0.4 s of sound were "recorded" meanwhile: they come at once, the file
  // among them.
  std::vector<int16_t> buf(16000 * 3 / 10);
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(in->read(buf.data(), int(buf.size())));
  EXPECT_LT(t.elapsed(), 250);
  EXPECT_EQ(buf[800], 100);
}

TEST(AudioFeed, NoiseFillsTheTimeBetweenAndAfterFilesAtTheLevelAsked) {
  QTemporaryDir dir;
  writeWav(dir.filePath("a.wav"), 16000, 0);  // a file of exact silence
  for (double db : {-60.0, -40.0}) {
    SCOPED_TRACE(db);
    AudioOptions o = fast();
    o.noiseDb = db;
    auto in = AudioInputs::openFeed(dir.path(), o, nullptr);
    ASSERT_TRUE(in);
    std::vector<int16_t> buf(16000 * 3);  // the file, the gap, then nothing
    ASSERT_TRUE(in->read(buf.data(), int(buf.size())));
    int zeros = 0;
    double sum = 0;
    for (int16_t s : buf) zeros += s == 0, sum += double(s) * s;
    const double rmsDb = 20.0 * std::log10(std::sqrt(sum / double(buf.size())) / 32768.0);
    EXPECT_NEAR(rmsDb, db, 1.0);
    EXPECT_LT(zeros, int(buf.size()) / 10);
  }
}

TEST(AudioFeed, TheNoiseLevelComesFromTheEnvironment) {
  QTemporaryDir dir;
  writeWav(dir.filePath("a.wav"), 160, 0);
  qputenv("KELMORI_AUDIO_IN", dir.filePath("a.wav").toLocal8Bit());
  struct Case {
    const char* value;  // nullptr: unset
    bool opens;
    bool silent;
  };
  const Case cases[] = {{nullptr, true, false}, {"-30", true, false}, {"off", true, true},
                        {"loud", false, false}, {"12", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    if (c.value) qputenv("KELMORI_AUDIO_NOISE_DB", c.value);
    else qunsetenv("KELMORI_AUDIO_NOISE_DB");
    QString error;
    auto in = AudioInputs::open(fast(), &error);
    ASSERT_EQ(bool(in), c.opens) << error.toStdString();
    if (!in) {
      EXPECT_TRUE(error.contains("KELMORI_AUDIO_NOISE_DB")) << error.toStdString();
      continue;
    }
    std::vector<int16_t> buf(1600);
    ASSERT_TRUE(in->read(buf.data(), int(buf.size())));
    EXPECT_EQ(std::all_of(buf.begin(), buf.end(), [](int16_t s) { return s == 0; }), c.silent);
  }
  qunsetenv("KELMORI_AUDIO_NOISE_DB");
  qunsetenv("KELMORI_AUDIO_IN");
}

TEST(AudioFeed, KeepsThePaceOfRealTime) {
  QTemporaryDir dir;
  writeWav(dir.filePath("a.wav"), 16000, 100);
  for (double pace : {1.0, 4.0}) {
    SCOPED_TRACE(pace);
    AudioOptions o;
    o.pace = pace;
    auto in = AudioInputs::openFeed(dir.filePath("a.wav"), o, nullptr);
    ASSERT_TRUE(in);
    std::vector<int16_t> buf(160);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(in->read(buf.data(), 160));  // 0.3 s of sound
    // Never faster than the pace (an upper bound would only measure the
    // machine's load).
    EXPECT_GE(t.elapsed(), qint64(300 / pace) - 5);
  }
}

TEST(AudioFeed, InterruptEndsAWaitingRead) {
  QTemporaryDir dir;
  writeWav(dir.filePath("a.wav"), 16000, 100);
  AudioOptions o;
  o.pace = 1.0;
  auto in = AudioInputs::openFeed(dir.filePath("a.wav"), o, nullptr);
  ASSERT_TRUE(in);
  std::vector<int16_t> buf(16000 * 5);  // five seconds' worth
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    in->interrupt();
  });
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(in->read(buf.data(), int(buf.size())));
  stopper.join();
  EXPECT_LT(t.elapsed(), 4000);
}

}  // namespace
