// The joke scenes (SecretScenesWindow): the two characters of the window's own, the
// scene named by MainWindow::sceneBox acted in order with one character waiting for
// the other, Stop, Replay, Close, and characters that do not load.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>

#include "support/MainWindowFixture.h"
#include "character/SecretScenesWindow.h"
#include "core/FormRegistry.h"

using form1test::MainWindowFixture;
using ::testing::HasSubstr;

// Gives the scene window a fake host of its own, so what its two characters are asked to do is
// logged apart from the main character's requests on the inherited host. Each test writes a scene
// name into the main window, loads Form5, which acts the scene as it loads, and then reads the
// fake's log, queue and character list. Tests that go through several scenes close the window,
// clear the shared log and restart the program between them.
class JokeScenesTest : public MainWindowFixture {
 protected:
  JokeScenesTest() {
    character::SecretScenesWindow::setHostFactory([this] { return scenes; });
  }
  // The factory captures this fixture, so it is taken away before the fixture dies; a later window
  // would otherwise call into a destroyed object.
  ~JokeScenesTest() override { character::SecretScenesWindow::setHostFactory(nullptr); }

  // Drains and clears the main character's start-up requests first, so a Show found in that log
  // later belongs to the scene. The name has to be in sceneBox before Form5 loads. Returns null if
  // the form did not stay loaded.
  character::SecretScenesWindow* open(const QString& scene) {
    character::MainWindow* w = start();
    host->runQueue();
    host->clearLog();
    w->sceneBox->setText(scene);
    core::loadForm(QStringLiteral("Form5"));
    return dynamic_cast<character::SecretScenesWindow*>(core::loadedForm(QStringLiteral("Form5")));
  }
  // The scene's requests, without the characters' ids' noise.
  QStringList requests() const {
    QStringList out;
    for (const QString& l : scenes->log()) {
      // Fields are separated by tabs: "Merlin, Merlin, StopAll, Speak" becomes "Merlin StopAll".
      // Entries with fewer than three fields are left out.
      const QStringList f = l.split(u'\t');
      if (f.size() >= 3) out << f[0] + u' ' + f[2];
    }
    return out;
  }

  std::shared_ptr<agent::FakeHost> scenes = std::make_shared<agent::FakeHost>();
};

TEST_F(JokeScenesTest, EachSceneHasItsActorsAndEndsWithTheMainCharacter) {
  struct {
    const char* scene;
    QStringList first;  // its opening requests
    bool peedy, merlin;  // who acts
  } const cases[] = {
      {"secret1", {"Peedy Show", "Merlin Wait", "Peedy MoveTo", "Merlin Wait", "Peedy Speak"}, true, true},
      {"secret2", {"Merlin Show", "Peedy Wait", "Peedy Show", "Merlin Wait", "Merlin MoveTo"}, true, true},
      {"secret3", {"Merlin Show", "Merlin Speak", "Merlin Hide"}, false, true},
      {"secret4", {"Merlin Show", "Merlin MoveTo", "Merlin Speak", "Merlin Play", "Merlin Hide"}, false, true},
      {"secret5", {"Peedy Show", "Peedy MoveTo", "Peedy Play", "Peedy Speak", "Peedy Hide"}, true, false},
      {"secret6", {"Merlin Show", "Merlin MoveTo", "Merlin Play", "Merlin Speak"}, false, true},
  };
  for (const auto& c : cases) {
    character::SecretScenesWindow* f = open(QString::fromLatin1(c.scene));
    ASSERT_NE(f, nullptr) << c.scene;
    EXPECT_EQ(f->windowTitle(), "You Found a Secret!!!!");
    // The lookahead drops the Load requests, so the list begins with the scene's first action.
    const QStringList r = requests().filter(QRegularExpression(QStringLiteral("^(Peedy|Merlin) (?!Load)")));
    ASSERT_GE(r.size(), c.first.size()) << c.scene << "\n" << scenes->log().join(u'\n').toStdString();
    EXPECT_EQ(r.mid(0, c.first.size()), c.first) << c.scene << "\n" << r.join(u'\n').toStdString();
    // Holds in both directions: an actor must have spoken, and a character outside the scene must
    // have said nothing.
    EXPECT_EQ(!scenes->spoken(QStringLiteral("Peedy")).isEmpty(), c.peedy) << c.scene;
    EXPECT_EQ(!scenes->spoken(QStringLiteral("Merlin")).isEmpty(), c.merlin) << c.scene;
    // The main character shows at the end.
    EXPECT_THAT(host->log().join(u'\n').toStdString(), HasSubstr("\tShow")) << c.scene;
    scenes->runQueue();
    EXPECT_EQ(scenes->pendingRequests(), 0) << c.scene << ": a wait that never ends";
    f->closeScenes();
    EXPECT_TRUE(scenes->characterIds().isEmpty()) << c.scene;
    // The same fake serves every pass, so old entries would be taken for the next scene's opening.
    scenes->clearLog();
    restart();
  }
}

TEST_F(JokeScenesTest, NoSceneNameLoadsBothAndPlaysNothing) {
  // Near misses in case, number and leading space: the name has to match exactly.
  for (const char* text : {"", "Secret1", "secret7", " secret1"}) {
    character::SecretScenesWindow* f = open(QString::fromLatin1(text));
    ASSERT_NE(f, nullptr) << text;
    EXPECT_EQ(scenes->characterIds().size(), 2) << text;
    f->replayScene();
    EXPECT_TRUE(scenes->spoken().isEmpty()) << text;
    EXPECT_TRUE(scenes->played().isEmpty()) << text;
    f->closeScenes();
    scenes->clearLog();
    restart();
  }
}

TEST_F(JokeScenesTest, StopCancelsSpeechAndAnimationsButTheHidesStillRun) {
  character::SecretScenesWindow* f = open(QStringLiteral("secret2"));
  ASSERT_NE(f, nullptr);
  // Two queue steps put Stop in the middle of the scene, and the cleared log then holds just what
  // Stop asks for.
  scenes->runNext();
  scenes->runNext();
  scenes->clearLog();
  f->stopScene();
  const QString log = scenes->log().join(u'\n');
  EXPECT_THAT(log.toStdString(), HasSubstr("Merlin\tMerlin\tStopAll\tSpeak"));
  EXPECT_THAT(log.toStdString(), HasSubstr("Peedy\tPeedy\tStopAll\tPlay"));
  scenes->runQueue();
  EXPECT_FALSE(f->Peedy->visible());
  EXPECT_FALSE(f->Merlin->visible());
  EXPECT_TRUE(character()->visible());
}

TEST_F(JokeScenesTest, ACharacterThatDoesNotLoadHaltsTheScene) {
  character::MainWindow* w = start();
  // Changed after the start and before Form5 loads, so that Merlin is looked for at the path set
  // to fail.
  w->CommonInitDir = QStringLiteral("/nowhere");
  scenes->failLoadOf(QStringLiteral("/nowhere/Merlin.acs"), static_cast<int32_t>(0x80042411));
  w->sceneBox->setText(QStringLiteral("secret3"));
  core::loadForm(QStringLiteral("Form5"));
  EXPECT_EQ(core::loadedForm(QStringLiteral("Form5")), nullptr);
  EXPECT_EQ(messages(), QStringList{QStringLiteral("Error loading one or more characters. Script halted.")});
  EXPECT_TRUE(scenes->spoken().isEmpty());
  EXPECT_TRUE(scenes->characterIds().isEmpty()) << "the loaded one is unloaded with the window";
}
