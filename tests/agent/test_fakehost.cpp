// The test double other windows are tested with: its queue, its events and
// its log behave as the real host's do.
#include <QStringList>
#include <gtest/gtest.h>

#include "agent/FakeHost.h"

using namespace agent;

namespace {

// Records every event of a host as one text line.
struct EventLog {
  // The lambdas below capture this and are connected without a context object, so nothing
  // disconnects them when the log goes. The log must stay at one address, uncopied and unmoved,
  // for as long as the host can emit.
  QStringList lines;
  explicit EventLog(Host& h) {
    QObject::connect(&h, &Host::requestStart, [this](const RequestPtr& r) { lines << QStringLiteral("start %1 %2").arg(r->characterId).arg(r->id); });
    QObject::connect(&h, &Host::requestComplete, [this](const RequestPtr& r) {
      // The status is written as its number; requests that run to their end are expected to give 0
      // here.
      lines << QStringLiteral("complete %1 %2 %3").arg(r->characterId).arg(r->id).arg(int(r->status));
    });
    QObject::connect(&h, &Host::shown, [this](const QString& id, VisibilityCause) { lines << "shown " + id; });
    QObject::connect(&h, &Host::hidden, [this](const QString& id, VisibilityCause) { lines << "hidden " + id; });
    QObject::connect(&h, &Host::bookmark, [this](const QString& id, int n) { lines << QStringLiteral("bookmark %1 %2").arg(id).arg(n); });
    QObject::connect(&h, &Host::balloonShow, [this](const QString& id) { lines << "balloonShow " + id; });
    QObject::connect(&h, &Host::balloonHide, [this](const QString& id) { lines << "balloonHide " + id; });
    QObject::connect(&h, &Host::command, [this](const UserInput& u) { lines << "command " + u.name; });
  }
};

}  // namespace

TEST(FakeHost, RequestsWaitForTheTestAndRunInOrder) {
  FakeHost host;
  EventLog events(host);
  auto c = host.load("character", "c:\\windows\\Chars\\Peedy.acs");
  EXPECT_EQ(c->name(), QStringLiteral("Peedy"));
  auto r1 = c->show();
  auto r2 = c->speak("\\vol=100\\\\spd=120\\\\pit=90\\\\chr=\"Whisper\"\\Hello \\Mrk=5\\");
  auto r3 = c->play("Wave");
  EXPECT_TRUE(events.lines.isEmpty());  // nothing inside the calls
  EXPECT_EQ(host.pendingRequests(), 3);
  host.runQueue();
  // Ids are read from the returned requests, so no numbering is assumed. Each request completes
  // before the next one starts, and the bookmark falls while the balloon is up.
  EXPECT_EQ(events.lines, (QStringList{
      QStringLiteral("start character %1").arg(r1->id), "shown character", QStringLiteral("complete character %1 0").arg(r1->id),
      QStringLiteral("start character %1").arg(r2->id), "balloonShow character", "bookmark character 5", "balloonHide character",
      QStringLiteral("complete character %1 0").arg(r2->id),
      QStringLiteral("start character %1").arg(r3->id), QStringLiteral("complete character %1 0").arg(r3->id)}));
  EXPECT_TRUE(c->visible());
  EXPECT_TRUE(host.log().contains("character\tPeedy\tSpeak\tHello \tvol=100 spd=120 pit=90 chr=Whisper"));
  EXPECT_TRUE(host.log().contains("character\tPeedy\tPlay\tWave"));
}

TEST(FakeHost, WaitHoldsACharacterUntilTheOtherFinishes) {
  FakeHost host;
  auto a = host.load("A", "Merlin.acs");
  auto b = host.load("B", "Genie.acs");
  QStringList order;
  // A speech's detail is its text and a wait's detail is the id of the character waited for, so
  // B's finished wait is recorded as "B" + "A" = "BA".
  QObject::connect(&host, &Host::requestComplete, [&](const RequestPtr& r) { order << r->characterId + r->detail; });
  auto aSpeech = a->speak("first");
  b->wait(aSpeech);
  b->speak("second");
  // B's wait was queued before A's second speech, but B cannot run until A's
  // first speech is done.
  ASSERT_TRUE(host.runNext());
  EXPECT_EQ(order, QStringList{"Afirst"});
  host.runQueue();
  EXPECT_EQ(order, (QStringList{"Afirst", "BA", "Bsecond"}));
}

TEST(FakeHost, StopAllDropsOnlyTheKindsNamed) {
  FakeHost host;
  auto c = host.load("character", "Peedy.acs");
  std::vector<RequestStatus> statuses;
  QObject::connect(&host, &Host::requestComplete, [&](const RequestPtr& r) { statuses.push_back(r->status); });
  c->speak("one");
  c->play("Wave");
  auto move = c->moveTo(10, 20);
  // Both spellings of case, "Speak" and "play", are accepted as kinds. The dropped requests
  // complete as Interrupted inside the call itself, since both statuses are there before the queue
  // runs.
  c->stopAll("Speak");
  c->stopAll("play");
  EXPECT_EQ(statuses, (std::vector<RequestStatus>{RequestStatus::Interrupted, RequestStatus::Interrupted}));
  host.runQueue();
  // The request handed back by moveTo is the one the host updates, so its final status can be read
  // from it after the run.
  EXPECT_EQ(move->status, RequestStatus::Complete);
  EXPECT_EQ(c->left(), 10);
  // An unknown kind throws instead of dropping nothing in silence.
  EXPECT_THROW(c->stopAll("Dance"), AgentError);
  c->speak("x");
  // Without a kind, the whole queue of the character is emptied.
  c->stop();
  EXPECT_EQ(host.pendingRequests(), 0);
}

TEST(FakeHost, ErrorsCarryTheirNumbers) {
  FakeHost host;
  auto c = host.load("character", "Peedy.acs");
  c->commands().add("hello", "Hello", "hello [there]");
  try {
    // The name alone makes a duplicate: caption and phrase differ here. FAIL() returns from the
    // test and throws nothing by default, so the handler below cannot swallow it.
    c->commands().add("hello", "again", "again");
    FAIL();
  } catch (const AgentError& e) {
    EXPECT_EQ(e.number(), err::DuplicateCommand);
  }
  try {
    // The error comes from the call itself; the queue is never run in this test.
    c->play("Juggle");
    FAIL();
  } catch (const AgentError& e) {
    EXPECT_EQ(e.number(), err::UnknownAnimation);
  }
  try {
    c->setTtsModeId("{00000000-0000-0000-0000-000000000000}");
    FAIL();
  } catch (const AgentError& e) {
    EXPECT_EQ(e.number(), err::TtsNotInstalled);
  }
  host.setMissingAnimations({"RestPose"});
  auto d = host.load("other", "Genie.acs");
  EXPECT_THROW(d->play("RestPose"), AgentError);
  host.failNextLoad(err::FileNotFound);
  EXPECT_THROW(host.load("x", "missing.acs"), AgentError);
  // The handle c outlives the unload and can still be called, but it answers with ObjectMissing.
  host.unload("character");
  try {
    c->show();
    FAIL();
  } catch (const AgentError& e) {
    EXPECT_EQ(e.number(), err::ObjectMissing);
  }
}

TEST(FakeHost, ScriptedListenAndCommands) {
  FakeHost host;
  EventLog events(host);
  auto c = host.load("character", "Peedy.acs");
  // Results are used up in order, whatever argument listen gets: the first call gives false, the
  // second true, and the third finds the list empty and falls back to true.
  host.pushListenResults({false, true});
  EXPECT_FALSE(c->listen(false));
  EXPECT_TRUE(c->listen(true));
  EXPECT_TRUE(host.listening("character"));
  EXPECT_TRUE(c->listen(true));  // default
  c->commands().add("time", "Time", "what time is it");
  c->commands().add("off", "Off", "off", false, true);
  EXPECT_TRUE(host.raiseCommand("character", "time"));
  EXPECT_FALSE(host.raiseCommand("character", "off"));      // disabled
  EXPECT_FALSE(host.raiseCommand("character", "unknown"));  // no such command
  // A refused command returns false and also emits nothing, so only "time" is recorded.
  EXPECT_EQ(events.lines, QStringList{"command time"});
  EXPECT_TRUE(host.log().contains("character\tPeedy\tCommand\ttime"));
  // The entry holds the argument as "off" and then the scripted result.
  EXPECT_TRUE(host.log().contains("character\tPeedy\tListen\toff\tfalse"));
}
