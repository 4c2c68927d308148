/*
 * Turns an index into a short performance of the character and, separately, into a tip text.
 * RandomAction stops and shows the character, then walks the steps that scene() finds in a table
 * built on first use, passing each one on as a play or speak request or as a pass over pending
 * events. Indexes without an entry get a fallback, so no lookup here fails. The callers choose the
 * index; the one source of chance is Rnd(), a number that a caller scales to the range it needs.
 */
#include "character/IdleChatter.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <map>

#include "character/AgentErrors.h"
#include "core/ErrorTrail.h"

namespace character {

namespace {

using K = SceneStep::Kind;

// The text is an animation name and goes to play() exactly as written in the table, including its
// upper and lower case.
SceneStep P(const char* a) { return {K::Play, QString::fromUtf8(a)}; }
SceneStep S(const char* t) { return {K::Speak, QString::fromUtf8(t)}; }

// The static table is built by the first call and lives until the program ends, so the references
// that scene() hands out stay valid.
const std::map<int, std::vector<SceneStep>>& scenes() {
  // Steps run in the order listed. Scene 3 alone contains a Yield, between its two rounds of magic
  // animations.
  static const std::map<int, std::vector<SceneStep>> table = {
      {1, {P("GetAttention"), S("Hey you! When are you going to organise me some decent accomodations ?")}},
      {2,
       {P("Surprised"), P("Surprised"),
        S("Hey  you ! Hey ! Hey ! What is that smell ? \\emp\\Please tell me your not cooking again !")}},
      {3,
       {P("DoMagic1"), P("DoMagic2"), SceneStep{K::Yield, {}}, P("DoMagic1"), P("DoMagic2"), P("sad"),
        S("Oh snap ! Where did I put that book at ?")}},
      {4,
       {P("Explain"),
        S("I need a break ! Everybody takes breaks but me ? Oh no... I work for mister slave master himself !")}},
      {5,
       {P("Read"),
        S("Interesting article about the computer animation that loved his friendly user...Makes one think..."),
        P("ReadReturn")}},
      {6, {P("Write"), S("I am giving you a fine for man handling your poor mouse !"), P("Writereturn")}},
      {7, {P("Explain"), S("I looked at your future and it is looking good.")}},
      {8, {P("Explain"), S("Congratulations on being the most interesting computer user ever !")}},
      {9, {P("Congratulate"), S("I need a jolt cola. Fill her up and make it quick !")}},
      {10, {P("process"), S("Yoohoo ? I need meat for my soup. Go and get me some. \\emp\\Please!"), P("process")}},
      {11, {P("Confused"), S("How come someone as smart as me got stuck with someone like you ?"), P("Confused")}},
      {12,
       {P("idle3_1"), S("Stop clicking around here. Some of us are trying to get some sleep !"), P("idle3_1"),
        P("idle3_2")}},
      {13, {P("Surprised"), S("If you smell something, it wasn't me !")}},
      {14,
       {P("Suggest"), S("Hey ! I just had a good idea. Why don't you go on lunch ? Then I wont have to babysit you !")}},
      {15, {P("Explain"), S("I'm really bored by now ! What are you going to do about it ? Get me something to do !")}},
      {16,
       {P("Explain"),
        S("Listen, about that raise you promised me, when are you going to stop promising and start acting ?")}},
      {17,
       {P("Explain"),
        S("Your computer has laid a formal complaint about his working hours. You will receive the summons soon !")}},
      {18, {P("Confused"), S("You aren't really a hard worker, are you ?")}},
      {19, {P("Sad"), S("I can't believe the time ! I missed my soap opera !")}},
      {20, {P("Explain"), S("Tick Tock Tick Tock there goes the clock")}},
      {21, {P("Explain"), S("I think I am falling in love again!")}},
      {22,
       {P("Explain"), S("Why dont you talk to me? If you just talk to me we can make things happen a lot faster on "
                        "this computer.")}},
      {23,
       {P("Explain"), S("Please do not tell me your thinking about going shopping again, without buying me something.")}},
      {24, {P("Explain"), S("Whats wrong can't you picture me driving your car?")}},
      {25,
       {P("Explain"), S("If you did it right the fist time I would listen but since your in a hurry I have to wait.")}},
      {26, {P("Explain"), S("I dare you to do something nice for someone.")}},
      {27, {P("Explain"), S("Today, we pray for another miracle.")}},
  };
  return table;
}

const std::vector<SceneStep>& fallbackScene() {
  static const std::vector<SceneStep> s = {P("Wave"), S("Hi there ! I'm still here you know ?")};
  return s;
}

}  // namespace

const std::vector<SceneStep>& scene(int index) {
  const auto& t = scenes();
  // find() leaves an unknown index harmless where at() would throw: 0 and 28 both end in the
  // fallback scene.
  auto it = t.find(index);
  return it == t.end() ? fallbackScene() : it->second;
}

// Index is taken by reference but only read here, so the caller's variable keeps its value.
void RandomAction(agent::Character& character, short& Index) {
  try {
    // The stop comes before the new requests; placed after them it would cancel the scene itself.
    character.stopAll();
    if (!character.visible()) character.show();
    // The loop runs over the static table, not over a copy. It stays valid even when an event
    // handled during a Yield step starts another scene.
    for (const SceneStep& step : scene(Index)) {
      switch (step.kind) {
        case K::Play:
          character.play(step.text);
          break;
        case K::Speak:
          character.speak(step.text);
          break;
        case K::Yield:
          // Handlers of pending events run in the middle of the scene, so the character object
          // must outlive the whole call.
          QCoreApplication::processEvents();
          break;
      }
    }
  } catch (...) {
    // Whatever was thrown leaves this function again, with the steps already requested left as
    // they are. Callers have to expect exceptions.
    passOnKeepingAgentErrors(QStringLiteral("Module1.RandomAction(Index)"), {Index});
  }
}

// Indexes 1 and 6 share one text. Values outside 1 to 9, such as 0 or -3, reach the default tip.
QString tipText(int index) {
  const QString searchTip =
      QStringLiteral("In text dictation mode you can say (search internet for <KEYWORDS>) to do an internet search.");
  switch (index) {
    case 1:
    case 6:
      return searchTip;
    case 2:
      return QStringLiteral("You can disable the character sound effects in the KL control panel.");
    case 3:
      return QStringLiteral(
          "While your internet browser is open you can say (Select all) then say (read) to have the page read "
          "outloud.");
    case 4:
      return QStringLiteral("You can disable the character by setting the size to 2% in the control panel.");
    case 5:
      return QStringLiteral(
          "You can right click any file from explorer or my computer and select (add to zedod ovudedudo).");
    case 7:
      return QStringLiteral(
          "Key strokes can be defined to send into the current active window, use it to auto logon to webpages and "
          "more!");
    case 8:
      return QStringLiteral("Your animated character can be set to respond to anything you say with retorio commands.");
    case 9:
      return QStringLiteral(
          "Continuous listening mode intervals can be set in the control panel under advanced program options.");
    default:
      return QStringLiteral("You can launch webpages by giving a voice command.");
  }
}

QString ShowRandomTip(short& Index) { return tipText(Index); }

double Rnd() { return QRandomGenerator::global()->generateDouble(); }

}  // namespace character
