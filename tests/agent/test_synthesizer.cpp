// The speech tags reach espeak-ng: speed changes the length, volume the
// loudness, bookmarks land where they stand, every voice of the table speaks.
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <gtest/gtest.h>

#include "agent/SpeechText.h"
#include "agent/Synthesizer.h"
#include "agent/VoiceTable.h"

using namespace agent;

namespace {

// Parses the tags in the text, starts a job and blocks until it is finished, so each test can
// treat synthesis as one plain call. The result is read only once done is set, because until then
// the job may still be filling it.
SynthResult say(const QString& text, const QString& voice = QStringLiteral("en-us")) {
  auto job = Synthesizer::instance().synthesize(parseSpeech(text).pieces, voice);
  while (!job->done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return job->result;
}

// Silence and an empty result both give 0; the empty case is caught so that the mean never divides
// by zero.
double rms(const SynthResult& r) {
  double sum = 0;
  for (int16_t s : r.samples) sum += double(s) * s;
  return r.samples.empty() ? 0 : std::sqrt(sum / double(r.samples.size()));
}

// The median fundamental frequency of the loud frames (autocorrelation).
double medianPitch(const SynthResult& r) {
  // Frames last 40 ms and the lags span 500 Hz down to 50 Hz. At 22050 samples a second that is a
  // frame of 882 and lags 44 to 441.
  const int frame = r.sampleRate / 25, minLag = r.sampleRate / 500, maxLag = r.sampleRate / 50;
  const double loud = rms(r);
  std::vector<double> f0;
  // The correlation reads up to maxLag samples past the frame, so the loop stops while that tail
  // still fits.
  for (size_t at = 0; at + size_t(frame + maxLag) < r.samples.size(); at += size_t(frame)) {
    double energy = 0;
    for (int i = 0; i < frame; ++i) energy += double(r.samples[at + i]) * r.samples[at + i];
    // Frames below the clip's overall level are mostly pauses and weak sounds, whose best lag
    // would say little about the voice.
    if (std::sqrt(energy / frame) < loud) continue;
    int best = 0;
    double bestScore = 0;
    for (int lag = minLag; lag <= maxLag; ++lag) {
      double c = 0;
      for (int i = 0; i < frame; ++i) c += double(r.samples[at + i]) * r.samples[at + i + lag];
      // Only a positive score counts, so a frame with no correlation keeps best at 0 and adds no
      // pitch.
      if (c > bestScore) bestScore = c, best = lag;
    }
    if (best > 0) f0.push_back(double(r.sampleRate) / best);
  }
  if (f0.empty()) return 0;
  std::sort(f0.begin(), f0.end());
  // The median keeps a few frames caught at double or half the true pitch from moving the answer.
  return f0[f0.size() / 2];
}

double seconds(const SynthResult& r) { return double(r.samples.size()) / r.sampleRate; }

}  // namespace

TEST(Synthesizer, SpeedVolumeAndToneChangeTheSound) {
  ASSERT_TRUE(Synthesizer::instance().ready());
  const QString words = QStringLiteral("the quick brown fox jumps over the lazy dog");
  const SynthResult slow = say("\\spd=90\\" + words);
  const SynthResult fast = say("\\spd=250\\" + words);
  ASSERT_TRUE(slow.ok && fast.ok);
  // The requested rates differ by about 2.8 times; 1.6 leaves room for parts that do not scale
  // evenly.
  EXPECT_GT(seconds(slow), seconds(fast) * 1.6);

  const SynthResult loud = say("\\vol=65535\\" + words);
  const SynthResult soft = say("\\vol=16000\\" + words);
  EXPECT_GT(rms(loud), rms(soft) * 2);
  EXPECT_EQ(rms(say("\\vol=0\\" + words)), 0.0);

  const SynthResult high = say("\\pit=400\\" + words);
  const SynthResult low = say("\\pit=60\\" + words);
  EXPECT_GT(medianPitch(high), medianPitch(low) * 1.3) << medianPitch(high) << " " << medianPitch(low);

  const SynthResult whisper = say("\\chr=\"Whisper\"\\" + words);
  const SynthResult normal = say("\\chr=\"Normal\"\\" + words);
  ASSERT_TRUE(whisper.ok);
  EXPECT_NE(whisper.samples, normal.samples);
  const SynthResult mono = say("\\chr=\"Monotone\"\\" + words);
  ASSERT_TRUE(mono.ok);
  EXPECT_NE(mono.samples, normal.samples);
}

TEST(Synthesizer, BookmarksAndPausesLandInPlace) {
  const SynthResult r = say("one \\mrk=1\\two three four five \\mrk=2\\\\pau=800\\six\\mrk=3\\");
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.marks.size(), 3u);
  EXPECT_EQ(r.marks[0].number, 1);
  EXPECT_EQ(r.marks[2].number, 3);
  EXPECT_GT(r.marks[0].sample, 0);
  EXPECT_GT(r.marks[1].sample, r.marks[0].sample + r.sampleRate / 2);  // four words later
  // Multiplying before dividing keeps the 800 ms exact in integers: 22050 * 8 / 10 = 17640.
  EXPECT_GT(r.marks[2].sample, r.marks[1].sample + r.sampleRate * 8 / 10);  // the pause and a word
  // Equality is allowed because the last mark follows the last word.
  EXPECT_LE(r.marks[2].sample, int64_t(r.samples.size()));

  const SynthResult alone = say("\\Mrk=99\\");
  ASSERT_TRUE(alone.ok);
  ASSERT_EQ(alone.marks.size(), 1u);
  EXPECT_EQ(alone.marks[0].number, 99);
}

TEST(Synthesizer, EveryVoiceOfTheTableSpeaks) {
  std::vector<std::vector<int16_t>> sounds;
  for (const VoiceRow& row : voiceTable()) {
    SCOPED_TRACE(row.listText.toStdString());
    EXPECT_TRUE(Synthesizer::instance().voiceAvailable(row.espeakVoice));
    const SynthResult r = say(QStringLiteral("Hello there"), row.espeakVoice);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_GT(seconds(r), 0.3);
    for (const auto& s : sounds) EXPECT_NE(s, r.samples) << "two rows sound the same";
    sounds.push_back(r.samples);
  }
  // The second name joins a real language to an unknown variant, so a check of the language alone
  // would wrongly pass it.
  EXPECT_FALSE(Synthesizer::instance().voiceAvailable(QStringLiteral("xx-nowhere")));
  EXPECT_FALSE(Synthesizer::instance().voiceAvailable(QStringLiteral("en-us+nosuchvariant")));
}
