// The Microphone Wizard's view of the sound server: the inputs read from
// pactl's answers (recorded from a real PulseAudio server), and the
// requests run against a real server of the test's own, never waiting.
#include <gtest/gtest.h>

#include <QFile>

#include "TestHelpers.h"
#include "character/SoundSources.h"
#include "support/PulseServer.h"

using character::SoundSource;
using character::SoundSources;

namespace {

// The bytes of one recorded pactl answer. A file that cannot be opened gives an empty array, which
// parseSources refuses, so a missing recording fails the parsing test instead of looking like a
// server without inputs.
QByteArray recorded(const char* name) {
  QFile f(QStringLiteral(KELMORI_SOURCE_DIR "/tests/character/data/pactl/") + QLatin1String(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What one listed signal carried. got tells an answer that reports an error from no answer at all.
struct Listed {
  bool got = false;
  std::vector<SoundSource> sources;
  QString defaultSource, error;
};

Listed listWith(SoundSources& s) {
  Listed l;
  // Connected before list() is called, so an answer given at once is caught too.
  QObject::connect(&s, &SoundSources::listed, [&l](const std::vector<SoundSource>& src, const QString& d, const QString& e) {
    l = {true, src, d, e};
  });
  s.list();
  // Runs the event loop until the answer comes. After 30 seconds it gives up and got stays false,
  // which the callers assert on first.
  testing_support::pumpUntil([&] { return l.got; }, 30000);
  return l;
}

}  // namespace

TEST(SoundSources, RecordedListGivesTheMicrophonesWithoutMonitors) {
  QString error;
  const auto sources = character::parseSources(recorded("list-sources.json"), &error);
  ASSERT_TRUE(sources) << error.toStdString();
  ASSERT_EQ(sources->size(), 1u) << "the output's monitor is no microphone";
  EXPECT_EQ(sources->at(0).name, QStringLiteral("desk_mic"));
  EXPECT_EQ(sources->at(0).description, QStringLiteral("Desk_Microphone"));
  EXPECT_EQ(sources->at(0).volumePercent, 80);
  EXPECT_FALSE(sources->at(0).muted);
  // pactl's text answer is trimmed before it is compared: the default is matched by name with an
  // entry of the list.
  EXPECT_EQ(QString::fromUtf8(recorded("get-default-source.txt")).trimmed(), QStringLiteral("desk_mic"));
}

TEST(SoundSources, BadAnswersAreErrors) {
  // No output, an error message instead of JSON, an object where an array is expected, and an
  // array cut off after 200 bytes.
  for (const QByteArray& text : {QByteArray(), QByteArray("Connection failure: Connection refused\n"),
                                 QByteArray("{\"index\":0}"), recorded("list-sources.json").left(200)}) {
    QString error;
    EXPECT_FALSE(character::parseSources(text, &error)) << text.toStdString();
    EXPECT_FALSE(error.isEmpty());
  }
  // An empty array is a good answer: a list with nothing in it, not an error.
  QString error;
  const auto none = character::parseSources("[]", &error);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

// Loudness goes with the cube of the volume, so a change of db multiplies the percentage by
// 10^(db/60). 50% and 6 dB give 50 * 1.259 = 63; 100% and -60 dB give 10. 100% and 20 dB would
// give 215, but the result stops at 150.
TEST(SoundSources, VolumeFollowsTheServersCubicScale) {
  struct Case { int percent; double db; int expected; };
  for (const Case c : {Case{100, 0, 100}, Case{80, 5.81, 100}, Case{100, -5.81, 80}, Case{100, -60, 10},
                       Case{100, 20, 150}, Case{50, 6, 63}}) {
    EXPECT_EQ(character::volumeFor(c.percent, c.db), c.expected) << c.percent << "% " << c.db << " dB";
  }
}

TEST(SoundSources, RealServerListsAndSetsVolume) {
  pulse_test::PulseServer server;
  if (!server.unavailable().isEmpty()) GTEST_SKIP() << server.unavailable().toStdString();
  SoundSources sources;
  const Listed l = listWith(sources);
  ASSERT_TRUE(l.got);
  ASSERT_TRUE(l.error.isEmpty()) << l.error.toStdString();
  ASSERT_EQ(l.sources.size(), 1u);
  EXPECT_EQ(l.sources[0].name, QStringLiteral("desk_mic"));
  EXPECT_EQ(l.defaultSource, QStringLiteral("desk_mic"));

  bool done = false, ok = false;
  QObject::connect(&sources, &SoundSources::done, [&](bool k, const QString&) { done = true; ok = k; });
  sources.setVolume(QStringLiteral("desk_mic"), 63);
  ASSERT_TRUE(testing_support::pumpUntil([&] { return done; }, 30000));
  EXPECT_TRUE(ok);
  // Read back from the server itself, so the request's own report of success is not the only
  // evidence.
  EXPECT_EQ(server.volumePercent(QStringLiteral("desk_mic")), 63);

  // Cleared first, or the wait below would end at once on the earlier answer.
  done = false;
  sources.setVolume(QStringLiteral("no_such_input"), 50);
  ASSERT_TRUE(testing_support::pumpUntil([&] { return done; }, 30000));
  EXPECT_FALSE(ok);
}

TEST(SoundSources, NoServerOrNoToolIsToldNotWaitedFor) {
  testing_support::EnvGuard nowhere("PULSE_SERVER", QByteArray("unix:/nonexistent/kelmori-test/native"));
  SoundSources sources;
  Listed l = listWith(sources);
  ASSERT_TRUE(l.got);
  EXPECT_FALSE(l.error.isEmpty());
  EXPECT_TRUE(l.sources.empty());

  // PULSE_SERVER still points nowhere here, so the wording of the error is what tells a tool that
  // did not start from a server that did not answer.
  sources.setProgram(QStringLiteral("/nonexistent/pactl"));
  l = listWith(sources);
  ASSERT_TRUE(l.got);
  EXPECT_TRUE(l.error.contains(QStringLiteral("could not be started"))) << l.error.toStdString();
}
