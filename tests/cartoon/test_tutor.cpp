// The cartoon tutor: Peedy's requests in their order, Stop at the fourth
// line, a second tour after a Stop, and the end of each line taken from
// Peedy's own events (never another character's), with a limit.
#include <QElapsedTimer>
#include <QPushButton>

#include "support/ZantorFixture.h"

namespace {

using Tutor = zantor_support::ZantorFixture;

// Requests with a Speak's text cut off.
QStringList shortened(const QStringList& requests) {
  QStringList out;
  for (const QString& r : requests) out << (r.startsWith(QStringLiteral("Peedy Speak")) ? QStringLiteral("Peedy Speak") : r);
  return out;
}

TEST_F(Tutor, PeedyMovesPointsSpeaksElevenLinesAndFliesAway) {
  form->tutorAction->trigger();
  const QStringList expected{
      "Peedy MoveTo 330,70", "Peedy Show", "Peedy Speak",                           // 1
      "Peedy Speak",                                                                 // 2
      "Peedy MoveTo 250,130", "Peedy Play GestureDown", "Peedy Speak",              // 3
      "Peedy Speak",                                                                 // 4
      "Peedy MoveTo 330,130", "Peedy Play GestureDown", "Peedy Speak",              // 5
      "Peedy MoveTo 500,130", "Peedy Play GestureDown", "Peedy Speak",              // 6
      "Peedy MoveTo 330,100", "Peedy Speak",                                         // 7
      "Peedy MoveTo 500,330", "Peedy Play GestureDown", "Peedy Speak",              // 8
      "Peedy Play RestPose", "Peedy MoveTo 170,115", "Peedy Speak",                 // 9
      "Peedy Play GestureDown", "Peedy Speak",                                       // 10
      "Peedy Play RestPose", "Peedy Play Greet", "Peedy Speak",                     // 11
      "Peedy Hide"};
  EXPECT_EQ(shortened(requests()), expected);
  const QStringList lines = host.spoken(QStringLiteral("Character"));
  ASSERT_EQ(lines.size(), 11);
  EXPECT_EQ(lines[0], QStringLiteral("Welcome to Zantora!  In \\emp\\this brief tutorial, I'll show you how to create "
                                     "your \\emp\\very \\emp\\own animations."));
  EXPECT_TRUE(lines[2].contains(QStringLiteral("you'll  notice")));
  EXPECT_TRUE(lines[3].endsWith(QStringLiteral("right after another. ")));
  EXPECT_TRUE(lines[9].endsWith(QStringLiteral("voice command. ")));
  EXPECT_TRUE(lines[10].endsWith(QStringLiteral("end of this \\emp\\tutorial....")));
  EXPECT_TRUE(dialogs->asked.empty());
}

TEST_F(Tutor, StopDuringTheFourthLineEndsTheTourAndATourAfterItStartsAgain) {
  running = false;
  bool stopped = false;
  // Peedy finishes each line the test lets him finish; Stop is pressed while
  // he speaks the fourth.
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    const qsizetype said = host.spoken(QStringLiteral("Character")).size();
    if (said < 4) host.runQueue();
    else if (said == 4 && !stopped) {
      stopped = true;
      form->stopButton->click();
    }
  });
  driver.start(5);
  QElapsedTimer t;
  t.start();
  form->tutorAction->trigger();
  driver.stop();
  EXPECT_TRUE(stopped);
  EXPECT_LT(t.elapsed(), 30000);
  EXPECT_EQ(host.spoken(QStringLiteral("Character")).size(), 4);
  const QStringList r = shortened(requests());
  ASSERT_GE(r.size(), 2);
  // The script is empty: Stop ends Peedy's speech and animations, and
  // nothing hides him.
  EXPECT_EQ(r.mid(r.size() - 2), (QStringList{"Peedy StopAll Speak", "Peedy StopAll Play"}));
  EXPECT_FALSE(r.contains(QStringLiteral("Peedy Hide")));

  // A second tour runs from the first line to the end.
  host.runQueue();
  host.clearLog();
  running = true;
  form->playTutor();
  EXPECT_EQ(host.spoken(QStringLiteral("Character")).size(), 4 + 11);
  EXPECT_EQ(requests().first(), QStringLiteral("Peedy MoveTo 330,70"));
  EXPECT_EQ(requests().last(), QStringLiteral("Peedy Hide"));
}

TEST_F(Tutor, OnlyPeedysOwnEventsEndALineAndEveryLineHasALimit) {
  running = false;
  form->speechWaitMs = 800;
  form->speechWaitPerCharMs = 0;
  auto said = [this] { return host.spoken(QStringLiteral("Character")).size(); };
  std::vector<std::pair<qsizetype, qint64>> lineStarts;
  QElapsedTimer t;
  t.start();
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (lineStarts.empty() || lineStarts.back().first != said()) lineStarts.push_back({said(), t.elapsed()});
  });
  watcher.start(5);
  // During the first line Merlin's balloon hides and Genie starts to idle:
  // Peedy's sentence is not cut short. Peedy idling ends the second line.
  later(100, [this] { emit host.balloonHide(QStringLiteral("Character2")); });
  later(200, [this] { host.raiseIdleStart(QStringLiteral("Character3")); });
  bool peedyIdled = false;
  QTimer idler;
  QObject::connect(&idler, &QTimer::timeout, [&] {
    if (said() == 2 && !peedyIdled) {
      peedyIdled = true;
      host.raiseIdleStart(QStringLiteral("Character"));
    }
  });
  idler.start(5);
  // Peedy's requests never complete (say he was hidden and stopped): every
  // line ends at its limit and the tour still comes to its end.
  form->playTutor();
  watcher.stop();
  ASSERT_GE(lineStarts.size(), 3u);
  EXPECT_EQ(lineStarts[0].first, 1);
  EXPECT_EQ(lineStarts[1].first, 2);
  EXPECT_GE(lineStarts[1].second - lineStarts[0].second, 600) << "the first line waited for its limit";
  EXPECT_LT(lineStarts[2].second - lineStarts[1].second, 600) << "Peedy idling ended the second line";
  EXPECT_EQ(said(), 11);
  EXPECT_TRUE(host.log().last().contains(QStringLiteral("Hide")));
}

}  // namespace
