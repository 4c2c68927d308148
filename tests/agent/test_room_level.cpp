// The Microphone Wizard's room measurement: the speech detector's threshold
// and the cepstral mean start values taken from a room's sound, stored for
// the user in a real file, and handed to the decoder the recognisers load.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <random>

#include "agent/RoomLevel.h"
#include "agent/SpeakerModel.h"
#include "agent/SphinxEngine.h"

using agent::RoomLevel;

namespace {

QString featParams() { return agent::SpeakerModel::shippedFolder() + QStringLiteral("/feat.params"); }

// `seconds` of white noise at an RMS of `db` under full scale.
std::vector<int16_t> noise(double db, double seconds, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> n(0.0, 32768.0 * std::pow(10.0, db / 20.0));
  std::vector<int16_t> out(size_t(16000 * seconds));
  for (int16_t& s : out) s = int16_t(std::clamp(n(rng), -32768.0, 32767.0));
  return out;
}

struct PlaceScope {
  explicit PlaceScope(const QString& place) { agent::SpeakerModel::setPlace(place); }
  ~PlaceScope() { agent::SpeakerModel::setPlace(QString()); }
};

}  // namespace

TEST(RoomLevel, ThresholdRisesAsTheRoomGetsLouder) {
  struct Case { double snr; double expected; };
  for (const Case c : {Case{60, 2.0}, Case{40, 2.0}, Case{27.5, 3.0}, Case{15, 4.0}, Case{5, 4.0}})
    EXPECT_NEAR(RoomLevel::thresholdFor(c.snr), c.expected, 1e-9) << c.snr << " dB";
}

TEST(RoomLevel, MeasuresQuietAndNoisyRooms) {
  QString error;
  const auto quiet = RoomLevel::measure(noise(-65, 3), RoomLevel::kSpeechPeakDb, featParams(), &error);
  ASSERT_TRUE(quiet) << error.toStdString();
  const auto noisy = RoomLevel::measure(noise(-30, 3), RoomLevel::kSpeechPeakDb, featParams(), &error);
  ASSERT_TRUE(noisy) << error.toStdString();
  EXPECT_NEAR(quiet->noiseDb, -65, 1.0);
  EXPECT_NEAR(noisy->noiseDb, -30, 1.0);
  EXPECT_DOUBLE_EQ(quiet->vadThreshold, RoomLevel::kDefaultVadThreshold);
  // 21 dB under the speech peaks.
  EXPECT_NEAR(noisy->vadThreshold, RoomLevel::thresholdFor(21), 0.1);
  EXPECT_GT(noisy->vadThreshold, 3.0);
  ASSERT_EQ(quiet->cmnInit.size(), 13u);
  ASSERT_EQ(noisy->cmnInit.size(), 13u);
  // c0 follows the room's energy: 35 dB more noise is a larger log energy.
  EXPECT_GT(noisy->cmnInit[0], quiet->cmnInit[0] + 2.0);
  // Between the model's own start value (41) and the room's.
  EXPECT_LT(quiet->cmnInit[0], 41.0);
}

TEST(RoomLevel, RefusesSpeechAndTooLittleSound) {
  QString error;
  EXPECT_FALSE(RoomLevel::measure(noise(-60, 0.5), RoomLevel::kSpeechPeakDb, featParams(), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("second"))) << error.toStdString();
  // A quiet room with a spoken-level burst in the middle.
  std::vector<int16_t> spoken = noise(-60, 3);
  const std::vector<int16_t> voice = noise(-12, 0.3, 9);
  std::copy(voice.begin(), voice.end(), spoken.begin() + 16000);
  error.clear();
  EXPECT_FALSE(RoomLevel::measure(spoken, RoomLevel::kSpeechPeakDb, featParams(), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("not quiet"))) << error.toStdString();
  // A model without start values.
  QTemporaryDir dir;
  QFile f(dir.filePath(QStringLiteral("feat.params")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("-nfilt 25\n");
  f.close();
  error.clear();
  EXPECT_FALSE(RoomLevel::measure(noise(-60, 2), RoomLevel::kSpeechPeakDb, f.fileName(), &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(RoomLevel, StoredPerUserAndReadBack) {
  QTemporaryDir dir;
  QString error;
  const QString single = agent::SpeakerModel::userPlace(dir.path(), false, QStringLiteral("ann"));
  const QString multi = agent::SpeakerModel::userPlace(dir.path(), true, QStringLiteral("bob"));
  EXPECT_FALSE(RoomLevel::read(single));
  const auto measured = RoomLevel::measure(noise(-40, 2), RoomLevel::kSpeechPeakDb, featParams(), &error);
  ASSERT_TRUE(measured) << error.toStdString();
  ASSERT_TRUE(measured->write(multi, &error)) << error.toStdString();
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("users/bobroomlevel.ini"))));
  EXPECT_FALSE(RoomLevel::read(single)) << "another user's values are not this user's";
  const auto back = RoomLevel::read(multi);
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->vadThreshold, measured->vadThreshold, 0.006);
  EXPECT_NEAR(back->noiseDb, measured->noiseDb, 0.06);
  ASSERT_EQ(back->cmnInit.size(), 13u);
  for (size_t i = 0; i < 13; ++i) EXPECT_NEAR(back->cmnInit[i], measured->cmnInit[i], 0.006);
}

TEST(RoomLevel, DamagedFileIsAsGoodAsNone) {
  QTemporaryDir dir;
  const QString place = dir.path() + u'/';
  for (const QByteArray& text : {QByteArray("garbage\n"),
                                QByteArray("[Room]\nNoiseDb=-50\nSpeechPeakDb=-9\nVadThreshold=2.5\nCmnInit=1,2,3\n"),
                                QByteArray("[Room]\nNoiseDb=-50\nSpeechPeakDb=-9\nVadThreshold=99\n"
                                           "CmnInit=1,2,3,4,5,6,7,8,9,10,11,12,13\n")}) {
    QFile f(RoomLevel::filePath(place));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    EXPECT_FALSE(RoomLevel::read(place)) << text.toStdString();
    PlaceScope scope(place);
    agent::SphinxSettings settings;
    RoomLevel::applyInUse(settings);
    EXPECT_TRUE(settings.extra.empty());
    EXPECT_TRUE(settings.cmnStart.empty());
  }
}

TEST(RoomLevel, TheDecoderLoadsTheStoredValues) {
  QTemporaryDir dir;
  const QString place = dir.path() + u'/';
  RoomLevel room;
  room.vadThreshold = 3.25;
  room.cmnInit = {38.5, -4, 0.5, 4, 2, -3, -1, -1.5, -4, -2, -5, -1, 1};
  QString error;
  ASSERT_TRUE(room.write(place, &error)) << error.toStdString();

  agent::SphinxSettings s;
  {
    PlaceScope scope(place);
    RoomLevel::applyInUse(s);
  }
  auto engine = agent::SphinxEngine::create(s, &error);
  ASSERT_TRUE(engine) << error.toStdString();
  EXPECT_EQ(engine->setting("-vad_threshold"), QStringLiteral("3.25"));
  const std::vector<double> mean = engine->cepstralMean();
  ASSERT_EQ(mean.size(), 13u);
  for (size_t i = 0; i < 13; ++i) EXPECT_NEAR(mean[i], room.cmnInit[i], 1e-3) << i;

  // Without stored values: the decoder's and the model's own.
  auto plain = agent::SphinxEngine::create(agent::SphinxSettings{}, &error);
  ASSERT_TRUE(plain) << error.toStdString();
  EXPECT_EQ(plain->setting("-vad_threshold"), QStringLiteral("2.00"));
  EXPECT_GT(std::abs(plain->cepstralMean().at(0) - 38.5), 1.0);
}

// A model trained after the room was measured brings start values from the
// user's own recordings: the room's values move those, not the shipped
// model's the room was first measured against. Files stored before the
// room's own mean was kept give their stored values as they are.
TEST(RoomLevel, StartValuesFollowTheModelInUse) {
  QTemporaryDir dir;
  QString error;
  const QString place = dir.path() + u'/';
  const auto measured = RoomLevel::measure(noise(-50, 2), RoomLevel::kSpeechPeakDb, featParams(), &error);
  ASSERT_TRUE(measured) << error.toStdString();
  ASSERT_EQ(measured->roomCepstrum.size(), 13u);
  ASSERT_TRUE(measured->write(place, &error)) << error.toStdString();

  const QString trained = dir.filePath(QStringLiteral("trained"));
  ASSERT_TRUE(QDir().mkpath(trained));
  QFile f(trained + QStringLiteral("/feat.params"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("-nfilt 25\n-cmninit 30.00,-2.00,1.00,3.00,1.00,-2.00,-1.00,-1.00,-3.00,-2.00,-4.00,-1.00,1.00\n");
  f.close();
  const std::vector<double> trainedStart{30, -2, 1, 3, 1, -2, -1, -1, -3, -2, -4, -1, 1};

  struct Case {
    QString model;
    std::vector<double> modelStart;  // empty: the stored values as they are
  } const cases[] = {{agent::SpeakerModel::shippedFolder(), {}}, {trained, trainedStart}};
  const auto back = RoomLevel::read(place);
  ASSERT_TRUE(back);
  for (const Case& c : cases) {
    agent::SphinxSettings s;
    s.acousticModel = c.model;
    back->applyTo(s);
    ASSERT_EQ(s.cmnStart.size(), 13u);
    for (size_t i = 0; i < 13; ++i) {
      const double expected = c.modelStart.empty() ? measured->cmnInit[i]
                                                   : (2.0 / 3.0) * c.modelStart[i] + (1.0 / 3.0) * measured->roomCepstrum[i];
      EXPECT_NEAR(s.cmnStart[i], expected, 0.01) << c.model.toStdString() << " " << i;
    }
  }

  // A file from before: no room mean, the stored start values whatever the model.
  QFile old(RoomLevel::filePath(place));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
  old.write("[Room]\nNoiseDb=-50\nSpeechPeakDb=-9\nVadThreshold=2.5\nCmnInit=38,-4,0,4,2,-3,-1,-1,-4,-2,-5,-1,1\n");
  old.close();
  const auto earlier = RoomLevel::read(place);
  ASSERT_TRUE(earlier);
  agent::SphinxSettings s;
  s.acousticModel = trained;
  earlier->applyTo(s);
  ASSERT_EQ(s.cmnStart.size(), 13u);
  EXPECT_DOUBLE_EQ(s.cmnStart[0], 38.0);
}
