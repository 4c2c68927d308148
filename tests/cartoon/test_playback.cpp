// Playing a script in Zantor's window and in player mode, with the test
// double of the character host: the requests of each kind of step, the
// bookmark and speech-done waits and their limits, Stop, New and Open during
// a playback, the drag event, and the File menu's Open, Save and New.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include "TestHelpers.h"
#include "agent/FakeHost.h"
#include "cartoon/ScriptEditorWindow.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"
#include "support/ZantorFixture.h"

namespace {

using cartoon::Script;
using cartoon::Step;

class Playback : public zantor_support::ZantorFixture {
 protected:
  void setSteps(std::initializer_list<std::array<const char*, 3>> rows) {
    Script s;
    for (const auto& r : rows)
      s.steps.push_back({QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2])});
    form->setScript(s);
  }
};

TEST_F(Playback, EachKindOfStepMakesItsRequests) {
  setSteps({{"Peedy", "Action", "Show"},
            {"Genie", "Action", "Greet"},
            {"Merlin", "MoveToPoint", "1000, 5"},
            {"Merlin", "MoveToPoint", " 5 ,1000 "},
            {"Peedy", "Speak", "Hello \\emp\\there"},
            {"Nobody", "Action", "Wave"},
            {"Genie", "Speak", "Hide"},
            {"Director", "Pause", "0"}});
  form->playScript();
  const QStringList expected{
      "Peedy Stop", "Peedy Show", "Peedy Speak",                        // Show: show, then the bookmark
      "Genie Stop", "Genie Show", "Genie Play Greet", "Genie Speak",    // an animation, then the bookmark
      "Merlin Stop", "Merlin MoveTo 1000,5", "Merlin Show", "Merlin Speak",
      "Merlin Stop", "Merlin MoveTo 5,1000", "Merlin Show", "Merlin Speak",
      "Peedy Stop", "Peedy Stop", "Peedy Show", "Peedy Speak Hello there",  // speech waits for its end
      "Genie Stop", "Genie Hide"};  // an action "Hide" hides, whatever the event
  EXPECT_EQ(requests(), expected);
  // The bookmark speech says nothing.
  EXPECT_EQ(host.spoken(QStringLiteral("Character")),
            (QStringList{QStringLiteral("\\Mrk=99\\"), QStringLiteral("Hello \\emp\\there")}));
  EXPECT_TRUE(dialogs->asked.empty());
  EXPECT_TRUE(form->CharList->isVisible() || !form->isVisible());
}

TEST_F(Playback, PlayerModeLoadsTheFileAndPlaysIt) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("my script.ztk"));
  testing_support::writeAll(path, "Peedy\r\nAction\r\nWave\r\nPeedy\r\nAction\r\nHide\r\n");
  form->commandLineScript = path;
  EXPECT_EQ(form->playCommandLineScript(), 0);
  EXPECT_EQ(requests(), (QStringList{"Peedy Stop", "Peedy Show", "Peedy Play Wave", "Peedy Speak", "Peedy Stop",
                                     "Peedy Hide"}));
  EXPECT_TRUE(dialogs->asked.empty());
}

TEST_F(Playback, PlayerModeFailuresAreShownAndEndThePlayback) {
  QTemporaryDir dir;
  struct Case {
    QByteArray file;
    const char* shown;
    QStringList played;
  };
  const Case cases[] = {
      {"Peedy\r\nAction\r\nGreet\r\nPeedy\r\n", "ends inside a step", {}},
      {"Peedy\r\nMoveToPoint\r\n100 40\r\nPeedy\r\nAction\r\nWave\r\n", "100 40", {"Peedy Stop"}},
      {"Peedy\r\nMoveToPoint\r\n40000, 1\r\n", "40000, 1", {"Peedy Stop"}},
      {"Peedy\r\nAction\r\nNoSuchMove\r\nPeedy\r\nAction\r\nWave\r\n", "NoSuchMove", {"Peedy Stop", "Peedy Show"}},
  };
  for (const Case& c : cases) {
    host.clearLog();
    dialogs->asked.clear();
    const QString path = dir.filePath(QStringLiteral("s.ztk"));
    testing_support::writeAll(path, c.file);
    form->commandLineScript = path;
    EXPECT_NE(form->playCommandLineScript(), 0) << c.shown;
    ASSERT_EQ(dialogs->messages().size(), 1u) << c.shown;
    EXPECT_TRUE(dialogs->messages()[0].contains(QString::fromUtf8(c.shown))) << dialogs->messages()[0].toStdString();
    EXPECT_EQ(dialogs->asked[0].title, QStringLiteral("Zantora"));
    EXPECT_EQ(requests(), c.played) << c.shown;
  }
  // /dev/zero is refused before anything is read.
  dialogs->asked.clear();
  form->commandLineScript = QStringLiteral("/dev/zero");
  EXPECT_NE(form->playCommandLineScript(), 0);
  EXPECT_EQ(dialogs->messages().size(), 1u);
}

TEST_F(Playback, EditorKeepsRunningAndKeepsTheScriptWhenAStepFails) {
  setSteps({{"Peedy", "MoveToPoint", "here"}, {"Peedy", "Action", "Wave"}});
  form->playScript();
  ASSERT_EQ(dialogs->messages().size(), 1u);
  EXPECT_TRUE(dialogs->messages()[0].contains(QStringLiteral("\"here\"")));
  EXPECT_EQ(form->stepCount(), 2);
  EXPECT_TRUE(form->CharList->isVisibleTo(form.get()));
}

TEST_F(Playback, LoopingAnimationsAreNotAwaited) {
  running = false;  // no bookmark ever comes
  form->bookmarkWaitMs = 600000;
  setSteps({{"Genie", "Action", "Write"}});
  QElapsedTimer t;
  t.start();
  form->playScript();
  // 4 seconds, RestPose, the closing pause of 2 seconds.
  EXPECT_GE(t.elapsed(), 5900);
  EXPECT_LT(t.elapsed(), 120000);
  EXPECT_EQ(host.played(QStringLiteral("Character3")), (QStringList{"Write", "RestPose"}));
}

TEST_F(Playback, WaitsAndPausesEndAtTheirLimits) {
  running = false;
  form->bookmarkWaitMs = 300;
  form->speechWaitMs = 300;
  form->speechWaitPerCharMs = 0;
  form->longestPauseSeconds = 0.3;
  setSteps({{"Peedy", "Action", "Wave"}, {"Merlin", "Speak", "Nobody hears me"}, {"Director", "Pause", "1000000000"},
            {"Genie", "Action", "Show"}});
  QElapsedTimer t;
  t.start();
  form->playScript();
  EXPECT_LT(t.elapsed(), 60000);
  const QStringList r = requests();
  EXPECT_TRUE(r.contains(QStringLiteral("Merlin Speak Nobody hears me")));
  EXPECT_TRUE(r.contains(QStringLiteral("Genie Show")));
}

TEST_F(Playback, OnlyTheSpeakersOwnEndEndsASpeechWait) {
  running = false;
  setSteps({{"Peedy", "Speak", "Long speech"}, {"Genie", "Action", "Hide"}});
  // Merlin's balloon closing and Genie idling do not cut Peedy short; Peedy
  // idling (his queue is empty) ends his speech.
  later(100, [this] { emit host.balloonHide(QStringLiteral("Character2")); });
  later(150, [this] { host.raiseIdleStart(QStringLiteral("Character3")); });
  bool movedOnEarly = true;
  later(900, [&] {
    movedOnEarly = requests().contains(QStringLiteral("Genie Hide"));
    host.raiseIdleStart(QStringLiteral("Character"));
  });
  QElapsedTimer t;
  t.start();
  form->playScript();
  EXPECT_FALSE(movedOnEarly);
  EXPECT_TRUE(requests().contains(QStringLiteral("Genie Hide")));
  EXPECT_LT(t.elapsed(), 30000);

  // The speech request itself done ends the wait too.
  host.clearLog();
  running = true;
  setSteps({{"Merlin", "Speak", "Another"}, {"Genie", "Action", "Hide"}});
  form->playScript();
  EXPECT_TRUE(requests().contains(QStringLiteral("Genie Hide")));
}

TEST_F(Playback, DirectorPausesAndStopEndsThePlaybackAtOnce) {
  setSteps({{"Director", "Pause", "2.5"}});
  QElapsedTimer t;
  t.start();
  form->playScript();
  EXPECT_GE(t.elapsed(), 4400);  // 2.5 seconds, then the closing 2 seconds

  setSteps({{"Director", "Pause", "10"}, {"Peedy", "Action", "Wave"}});
  host.clearLog();
  later(300, [this] { form->stop(); });
  t.restart();
  form->playScript();
  EXPECT_LT(t.elapsed(), 9000);
  // Stop stopped and hid everybody; no further step ran.
  EXPECT_EQ(requests(), (QStringList{"Genie Stop", "Merlin Stop", "Peedy Stop", "Genie Hide", "Merlin Hide",
                                     "Peedy Hide"}));
  EXPECT_TRUE(form->CharList->isVisibleTo(form.get()));
  // A later Play runs normally.
  host.clearLog();
  setSteps({{"Peedy", "Action", "Wave"}});
  form->playScript();
  EXPECT_TRUE(requests().contains(QStringLiteral("Peedy Play Wave")));
}

TEST_F(Playback, StopWithAnEmptyScriptStopsPeedysSpeechAndAnimations) {
  form->stop();
  EXPECT_EQ(requests(), (QStringList{"Peedy StopAll Speak", "Peedy StopAll Play"}));
  EXPECT_TRUE(form->StopRequested);
  host.clearLog();
  form->playScript();  // an empty script plays nothing
  EXPECT_TRUE(requests().isEmpty());
}

TEST_F(Playback, NewAndOpenDuringAPlaybackAreSafe) {
  QTemporaryDir dir;
  const QString other = dir.filePath(QStringLiteral("other.ztk"));
  testing_support::writeAll(other, "Genie\r\nAction\r\nWave\r\n");
  setSteps({{"Director", "Pause", "1"}, {"Peedy", "Action", "Wave"}, {"Director", "Pause", "1"},
            {"Merlin", "Action", "Greet"}, {"Merlin", "Action", "Wave"}});
  // New (answered Yes) empties the lists during the first pause.
  dialogs->answer(platform::AnswerYes);
  later(300, [this] { form->startNewScript(); });
  form->playScript();
  EXPECT_EQ(form->stepCount(), 0);
  EXPECT_FALSE(requests().contains(QStringLiteral("Peedy Play Wave")));

  // Open swaps in a shorter script during the first pause: the playback
  // goes on with what the lists hold then.
  setSteps({{"Director", "Pause", "1"}, {"Peedy", "Action", "Wave"}, {"Merlin", "Action", "Greet"}});
  host.clearLog();
  dialogs->type(other);
  later(300, [this] { form->openScript(); });
  form->playScript();
  EXPECT_EQ(form->stepCount(), 1);
  EXPECT_FALSE(requests().contains(QStringLiteral("Merlin Play Greet")));
}

TEST_F(Playback, DraggingACharacterFillsItsPositionBoxes) {
  host.raiseDragComplete(QStringLiteral("Character2"), 1234, 56);
  host.raiseDragComplete(QStringLiteral("Character"), 7, 8);
  EXPECT_EQ(form->positionBoxes[2]->text(), QStringLiteral("1234"));  // longer than Merlin's typing limit
  EXPECT_EQ(form->positionBoxes[3]->text(), QStringLiteral("56"));
  EXPECT_EQ(form->positionBoxes[4]->text(), QStringLiteral("7"));
  EXPECT_EQ(form->positionBoxes[5]->text(), QStringLiteral("8"));
  EXPECT_TRUE(form->positionBoxes[0]->text().isEmpty());
  // Typing stops at three characters in Genie's and Merlin's boxes, not in Peedy's.
  QTest::keyClicks(form->positionBoxes[0], QStringLiteral("12345"));
  QTest::keyClicks(form->positionBoxes[4], QStringLiteral("345"));
  EXPECT_EQ(form->positionBoxes[0]->text(), QStringLiteral("123"));
  EXPECT_EQ(form->positionBoxes[4]->text(), QStringLiteral("7345"));
}

TEST_F(Playback, OpenSaveAndNewFromTheFileMenu) {
  QTemporaryDir dir;
  setSteps({{"Peedy", "Speak", "Keep me"}, {"Odd", "Thing", "kept too"}});
  const Script before = form->script();

  // Cancelled Open, and Opens that fail, keep the script; a failure says why.
  dialogs->cancel();
  form->openScript();
  for (const QString& bad : {dir.filePath(QStringLiteral("missing.ztk")), QStringLiteral("/dev/zero")}) {
    dialogs->type(bad);
    form->openScript();
  }
  EXPECT_EQ(form->script().steps, before.steps);
  ASSERT_EQ(dialogs->messages().size(), 2u);
  EXPECT_TRUE(dialogs->messages()[0].contains(QStringLiteral("missing.ztk")));

  // Save adds the extension and says so only when the file was written.
  dialogs->asked.clear();
  dialogs->type(dir.filePath(QStringLiteral("saved")));
  form->saveScript();
  EXPECT_EQ(dialogs->messages(), std::vector<QString>{QStringLiteral("Your script has been saved.")});
  EXPECT_EQ(testing_support::readAll(dir.filePath(QStringLiteral("saved.ztk"))),
            QByteArray("Peedy\r\nSpeak\r\nKeep me\r\nOdd\r\nThing\r\nkept too\r\n"));
  dialogs->asked.clear();
  dialogs->type(dir.filePath(QStringLiteral("no folder/saved.ztk")));
  form->saveScript();
  ASSERT_EQ(dialogs->messages().size(), 1u);
  EXPECT_NE(dialogs->messages()[0], QStringLiteral("Your script has been saved."));
  EXPECT_EQ(form->script().steps, before.steps);

  // New answered No changes nothing; Yes stops and hides the characters and
  // empties the lists.
  host.clearLog();
  dialogs->answer(platform::AnswerNo);
  form->startNewScript();
  EXPECT_EQ(form->stepCount(), 2);
  dialogs->answer(platform::AnswerYes);
  form->startNewScript();
  EXPECT_EQ(form->stepCount(), 0);
  EXPECT_EQ(requests(), (QStringList{"Genie Stop", "Merlin Stop", "Peedy Stop", "Genie Hide", "Merlin Hide",
                                     "Peedy Hide"}));

  // The saved file opens again as it was.
  dialogs->type(dir.filePath(QStringLiteral("saved.ztk")));
  form->openScript();
  EXPECT_EQ(form->script().steps, before.steps);
}

TEST(ScriptValues, PointsAndPauses) {
  struct PointCase {
    const char* text;
    std::optional<std::pair<int, int>> point;
  };
  const PointCase points[] = {{"100, 40", std::make_pair(100, 40)}, {"1000, 5", std::make_pair(1000, 5)},
                              {" -3 ,7 ", std::make_pair(-3, 7)},    {"32767, -32768", std::make_pair(32767, -32768)},
                              {"32768, 0", std::nullopt},            {"100 40", std::nullopt},
                              {"1.5, 2", std::nullopt},              {"", std::nullopt},
                              {"a, b", std::nullopt},                {"1, 2, 3", std::nullopt}};
  for (const PointCase& c : points) EXPECT_EQ(cartoon::parsePoint(QString::fromUtf8(c.text)), c.point) << c.text;
  struct PauseCase {
    const char* text;
    double seconds;
  };
  const PauseCase pauses[] = {{"2", 2},     {"2.5", 2.5},       {"  3.25s", 3.25}, {".5", 0.5},
                              {"1.2.3", 1.2}, {"abc", 0},       {"", 0},           {"-2", 0}};
  for (const PauseCase& c : pauses) EXPECT_DOUBLE_EQ(cartoon::pauseSeconds(QString::fromUtf8(c.text)), c.seconds) << c.text;
}

TEST(CharacterFiles, FoundWhateverTheCaseOfTheirNames) {
  QTemporaryDir dir;
  testing_support::writeAll(dir.filePath(QStringLiteral("PEEDY.ACS")), "x");
  testing_support::writeAll(dir.filePath(QStringLiteral("merlin.acs")), "x");
  EXPECT_EQ(cartoon::findCharacterFile(dir.path(), QStringLiteral("peedy.acs")), dir.filePath(QStringLiteral("PEEDY.ACS")));
  EXPECT_EQ(cartoon::findCharacterFile(dir.path(), QStringLiteral("merlin.acs")), dir.filePath(QStringLiteral("merlin.acs")));
  EXPECT_EQ(cartoon::findCharacterFile(dir.path(), QStringLiteral("genie.acs")), dir.filePath(QStringLiteral("genie.acs")));
}

}  // namespace
