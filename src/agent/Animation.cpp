/*
 * Turns named keyframe lists into the pose to draw at a given millisecond. build() fills a table
 * through small pose and frame helpers, library() keeps it, and findAnimation() hands out pointers
 * into it; the caller then asks poseAt() with the time since the start. Each keyframe stores the
 * time taken to reach its pose from the one before, and the first one starts from rest. The two
 * name lists are written by hand, not derived from the table, so a new animation needs its name
 * added there as well.
 */
#include "agent/Animation.h"

#include <QHash>
#include <functional>

namespace agent {

// Blends each numeric field linearly, so lookX from -1 to 1 at t 0.25 gives -0.5. The result
// starts as a default Pose: a field added to Pose but not here would stay at its default in every
// blended frame. t is not clamped.
Pose mix(const Pose& a, const Pose& b, double t) {
  auto m = [t](double x, double y) { return x + (y - x) * t; };
  Pose p;
  p.dx = m(a.dx, b.dx);
  p.dy = m(a.dy, b.dy);
  p.lean = m(a.lean, b.lean);
  p.headTilt = m(a.headTilt, b.headTilt);
  p.lookX = m(a.lookX, b.lookX);
  p.lookY = m(a.lookY, b.lookY);
  p.eyes = m(a.eyes, b.eyes);
  p.mouth = m(a.mouth, b.mouth);
  p.armL = m(a.armL, b.armL);
  p.armR = m(a.armR, b.armR);
  p.scale = m(a.scale, b.scale);
  p.opacity = m(a.opacity, b.opacity);
  p.smile = m(a.smile, b.smile);
  // A prop shows while either end holds it (it appears with the motion).
  p.prop = b.prop != Prop::None ? b.prop : (t < 1.0 ? a.prop : Prop::None);
  return p;
}

// Length of one pass, whatever loops says. poseAt() does not wrap either, so a repeating player
// has to bring its time back below this value itself.
int Animation::durationMs() const {
  int total = 0;
  for (const auto& f : frames) total += f.ms;
  return total;
}

// Walks the frames with t as the start of the current one. With gesture()'s defaults (300, 600,
// 300), ms 150 is halfway from rest to the pose, ms 700 falls in the hold, ms 1050 is halfway back
// and ms 1200 is past the end.
Pose Animation::poseAt(int ms) const {
  Pose from;
  int t = 0;
  for (const auto& f : frames) {
    // For ms of 0 or more, a frame of 0 ms never passes this test; it only sets from, which is how
    // an animation starts in a pose other than rest. The f.ms check prevents a division by zero
    // when ms is negative.
    if (ms < t + f.ms) return mix(from, f.pose, f.ms > 0 ? double(ms - t) / f.ms : 1.0);
    t += f.ms;
    from = f.pose;
  }
  // Reached at or past the end, or with no frames: the result is rest, even if the last keyframe
  // holds another pose.
  return Pose{};
}

namespace {

using Frames = std::vector<Keyframe>;
const Pose R{};  // rest

// Starts from rest, so f names only the fields that differ and the others keep their rest value.
Pose with(std::function<void(Pose&)> f) {
  Pose p;
  f(p);
  return p;
}

// Move to a pose, hold it, come back.
Frames gesture(const Pose& p, int in = 300, int hold = 600, int out = 300) {
  // The second frame repeats p, so blending from p to p stands still for hold ms; the defaults
  // take 1200 ms in all.
  return {{in, p}, {hold, p}, {out, R}};
}

// Alternate between two poses n times, then rest.
Frames alternate(const Pose& a, const Pose& b, int n, int step = 250) {
  Frames f;
  // Each round takes two steps, and the return to rest adds 300 ms: n 3 with step 200 runs 1500
  // ms. With n 0 only the return is left.
  for (int i = 0; i < n; ++i) {
    f.push_back({step, a});
    f.push_back({step, b});
  }
  f.push_back({300, R});
  return f;
}

// x -1 is left and 1 is right; y -1 is up and 1 is down. A sideways look also tilts the head by x
// * 8, while a look straight up or down leaves headTilt at 0.
Pose look(double x, double y) {
  return with([&](Pose& p) {
    p.lookX = x;
    p.lookY = y;
    p.headTilt = x * 8;
  });
}

Frames lookHold(double x, double y) { return gesture(look(x, y), 250, 700, 250); }
Frames lookBlink(double x, double y) {
  Pose l = look(x, y), c = l;
  // Only the eyes differ between l and c, so the gaze holds still while they close over 80 ms,
  // stay shut for 120 and open over 80.
  c.eyes = 0;
  return {{250, l}, {200, l}, {80, c}, {120, c}, {80, l}, {300, l}, {250, R}};
}
Frames lookReturn(double x, double y) {
  const Pose l = look(x, y);
  // The 0 ms frame makes this start already in the look instead of moving there from rest; the
  // whole takes 550 ms.
  return {{0, l}, {150, l}, {400, R}};
}

QHash<QString, Animation> build() {
  QHash<QString, Animation> a;
  auto add = [&](const QString& name, Frames f, bool loops = false) {
    // Keys are lower case for findAnimation(), while the Animation keeps the name as written.
    // insert() replaces an existing entry, so a name added twice, even in different case, keeps
    // only the later frames.
    a.insert(name.toLower(), Animation{name, std::move(f), loops});
  };
  const Pose closed = with([](Pose& p) { p.eyes = 0; });

  add("RestPose", {{250, R}});
  add("Blink", {{80, closed}, {120, closed}, {80, R}});
  add("Idle1_1", {{400, look(-1, 0)}, {600, look(-1, 0)}, {500, look(1, 0)}, {600, look(1, 0)}, {400, R}});
  add("Idle1_2", alternate(with([](Pose& p) { p.dy = -0.03; }), R, 2, 300));
  add("Idle1_3", {{300, look(0, -1)}, {500, look(0, -1)}, {80, with([](Pose& p) { p.lookY = -1; p.eyes = 0; })}, {120, look(0, -1)}, {300, R}});
  add("Idle1_4", gesture(with([](Pose& p) { p.headTilt = 12; p.smile = 0.3; })));
  add("Idle1_5", gesture(with([](Pose& p) { p.armL = 60; p.armR = 60; p.dy = -0.02; }), 400, 500, 400));
  add("Idle1_6", lookHold(0, 1));
  add("Idle2_1", gesture(with([](Pose& p) { p.mouth = 1; p.eyes = 0.3; p.armR = 120; }), 400, 700, 400));
  add("Idle2_2", alternate(with([](Pose& p) { p.armR = 165; p.headTilt = -8; }), with([](Pose& p) { p.armR = 150; p.headTilt = -8; }), 3, 200));
  add("Idle2_3", alternate(with([](Pose& p) { p.lean = -6; }), with([](Pose& p) { p.lean = 6; }), 2, 350));
  add("Idle3_1", gesture(with([](Pose& p) { p.eyes = 0; p.dy = 0.02; }), 500, 1200, 400));
  add("Idle3_2", gesture(with([](Pose& p) { p.eyes = 0; p.headTilt = 15; p.dy = 0.03; p.prop = Prop::Thought; }), 500, 1200, 400));
  // The 0 ms frame sets the small, fully transparent pose as the start; without it the 500 ms
  // would blend from rest to rest and nothing would grow in.
  add("Show", {{0, with([](Pose& p) { p.scale = 0.2; p.opacity = 0; })}, {500, R}});
  // Shrinks for 500 ms and stays transparent for 150. From ms 650 poseAt() gives full-size rest
  // again, so a player must stop drawing by then to keep the character hidden.
  add("Hide", {{500, with([](Pose& p) { p.scale = 0.2; p.opacity = 0; })}, {150, with([](Pose& p) { p.scale = 0.2; p.opacity = 0; })}, {0, R}});
  add("GestureRight", gesture(with([](Pose& p) { p.armR = 95; p.lookX = 1; p.smile = 0.3; })));
  add("GestureLeft", gesture(with([](Pose& p) { p.armL = 95; p.lookX = -1; p.smile = 0.3; })));
  add("GestureUp", gesture(with([](Pose& p) { p.armR = 170; p.lookY = -1; })));
  add("GestureDown", gesture(with([](Pose& p) { p.armR = 40; p.lookY = 1; p.lean = 5; })));
  add("Announce", gesture(with([](Pose& p) { p.armL = 130; p.armR = 130; p.mouth = 0.5; p.prop = Prop::Exclamation; })));
  add("Acknowledge", alternate(with([](Pose& p) { p.dy = 0.03; p.lookY = 0.8; p.smile = 0.4; }), with([](Pose& p) { p.smile = 0.4; }), 2, 220));
  add("Think", gesture(with([](Pose& p) { p.armR = 135; p.lookX = 0.6; p.lookY = -1; p.prop = Prop::Thought; }), 300, 1000, 300));
  add("Thinking", gesture(with([](Pose& p) { p.armR = 135; p.lookX = -0.6; p.lookY = -1; p.prop = Prop::Thought; }), 300, 1400, 300));
  add("Pleased", alternate(with([](Pose& p) { p.smile = 1; p.eyes = 0.6; p.dy = -0.03; }), with([](Pose& p) { p.smile = 1; p.eyes = 0.6; }), 2, 250));
  const Pose ear = with([](Pose& p) { p.armL = 150; p.headTilt = -10; p.lookX = -0.5; p.prop = Prop::Ear; });
  // The animations marked as looping here and below come from gesture() or alternate(), which
  // start from rest and end at it, so a repeat joins on without a jump.
  add("Hearing_1", gesture(ear, 300, 900, 300), true);
  add("Hearing_2", alternate(ear, with([](Pose& p) { p.armL = 140; p.headTilt = -14; p.prop = Prop::Ear; }), 2, 300), true);
  add("Hearing_3", gesture(with([](Pose& p) { p.armL = 150; p.armR = 150; p.prop = Prop::Ear; }), 300, 900, 300), true);
  add("Hearing_4", gesture(ear, 300, 700, 300));
  const Pose cheer = with([](Pose& p) { p.armL = 170; p.armR = 170; p.smile = 1; p.dy = -0.04; p.prop = Prop::Stars; });
  const Pose cheer2 = with([](Pose& p) { p.armL = 150; p.armR = 150; p.smile = 1; p.prop = Prop::Stars; });
  add("Congratulate", alternate(cheer, cheer2, 2, 280));
  add("Congratulate_2", alternate(cheer2, cheer, 3, 220));
  add("Decline", alternate(with([](Pose& p) { p.headTilt = -15; p.smile = -0.5; p.armR = 70; }), with([](Pose& p) { p.headTilt = 15; p.smile = -0.5; p.armR = 70; }), 2, 220));
  add("Confused", gesture(with([](Pose& p) { p.headTilt = 15; p.armR = 150; p.smile = -0.3; p.prop = Prop::Question; }), 300, 900, 300));
  add("DontRecognize", gesture(with([](Pose& p) { p.armL = 80; p.armR = 80; p.smile = -0.4; p.lookY = -0.5; p.prop = Prop::Question; }), 300, 900, 300));
  // The ear stays in view until ms 1000: mix() keeps the earlier pose's prop while it blends
  // towards a pose without one.
  add("StopListening", {{300, ear}, {400, ear}, {300, with([](Pose& p) { p.lookY = 1; p.armL = 20; })}, {300, R}});
  add("StartListening", gesture(ear, 300, 600, 300));
  add("Alert", gesture(with([](Pose& p) { p.eyes = 1.35; p.dy = -0.05; p.scale = 1.05; p.prop = Prop::Exclamation; }), 150, 800, 300));
  add("Surprised", gesture(with([](Pose& p) { p.eyes = 1.45; p.mouth = 1; p.dy = -0.06; p.armL = 110; p.armR = 110; p.prop = Prop::Exclamation; }), 150, 800, 300));
  const Pose wave1 = with([](Pose& p) { p.armR = 170; p.smile = 0.6; });
  const Pose wave2 = with([](Pose& p) { p.armR = 125; p.smile = 0.6; });
  add("GetAttention", alternate(with([](Pose& p) { p.armL = 170; p.armR = 125; p.prop = Prop::Exclamation; }), with([](Pose& p) { p.armL = 125; p.armR = 170; p.prop = Prop::Exclamation; }), 3, 200));
  add("GetAttentionContinued", alternate(with([](Pose& p) { p.armL = 170; p.armR = 125; p.prop = Prop::Exclamation; }), with([](Pose& p) { p.armL = 125; p.armR = 170; p.prop = Prop::Exclamation; }), 4, 200));
  add("GetAttentionReturn", {{0, with([](Pose& p) { p.armL = 150; p.armR = 150; })}, {200, with([](Pose& p) { p.armL = 150; p.armR = 150; })}, {450, R}});
  add("Sad", gesture(with([](Pose& p) { p.smile = -1; p.lookY = 1; p.dy = 0.03; p.eyes = 0.6; p.prop = Prop::Tear; }), 400, 1000, 400));
  add("Explain", alternate(with([](Pose& p) { p.armR = 80; p.armL = 40; p.mouth = 0.3; }), with([](Pose& p) { p.armR = 50; p.armL = 80; p.mouth = 0.3; }), 2, 350));
  add("Suggest", gesture(with([](Pose& p) { p.armR = 115; p.smile = 0.5; p.prop = Prop::Bulb; })));
  add("Wave", alternate(wave1, wave2, 3, 200));
  add("Greet", {{300, with([](Pose& p) { p.lean = 10; p.smile = 0.8; })}, {250, wave1}, {200, wave2}, {200, wave1}, {200, wave2}, {300, R}});
  add("Uncertain", gesture(with([](Pose& p) { p.headTilt = -12; p.smile = -0.3; p.lookX = 0.7; p.prop = Prop::Question; })));
  add("Processing", gesture(with([](Pose& p) { p.armL = 60; p.armR = 60; p.prop = Prop::Gear; }), 300, 1200, 300), true);
  add("Process", gesture(with([](Pose& p) { p.armL = 60; p.armR = 60; p.prop = Prop::Gear; }), 300, 1000, 300), true);
  // The gaze sweeps from -1 to 1 and back in 600 ms each way, so it crosses the middle at ms 600
  // and ms 1200.
  add("Searching", {{300, with([](Pose& p) { p.armR = 70; p.lookX = -1; p.prop = Prop::Magnifier; })}, {600, with([](Pose& p) { p.armR = 70; p.lookX = 1; p.prop = Prop::Magnifier; })}, {600, with([](Pose& p) { p.armR = 70; p.lookX = -1; p.prop = Prop::Magnifier; })}, {300, R}});
  add("Search", {{300, with([](Pose& p) { p.armR = 70; p.lookX = 1; p.prop = Prop::Magnifier; })}, {700, with([](Pose& p) { p.armR = 70; p.lookX = -1; p.prop = Prop::Magnifier; })}, {300, R}});
  add("MoveRight", gesture(with([](Pose& p) { p.lean = 14; p.lookX = 1; p.dx = 0.04; })));
  add("MoveLeft", gesture(with([](Pose& p) { p.lean = -14; p.lookX = -1; p.dx = -0.04; })));
  add("MoveUp", gesture(with([](Pose& p) { p.dy = -0.06; p.lookY = -1; p.armL = 120; p.armR = 120; })));
  add("MoveDown", gesture(with([](Pose& p) { p.dy = 0.04; p.lookY = 1; p.scale = 0.95; })));
  const Pose book = with([](Pose& p) { p.armL = 55; p.armR = 55; p.lookY = 0.8; p.prop = Prop::Book; });
  const Pose book2 = with([](Pose& p) { p.armL = 55; p.armR = 55; p.lookY = 0.8; p.lookX = 0.6; p.prop = Prop::Book; });
  add("Read", gesture(book, 300, 1000, 300));
  add("Reading", alternate(book, book2, 2, 450));
  add("ReadContinued", alternate(book2, book, 2, 450));
  add("ReadReturn", {{0, book}, {200, book}, {400, R}});
  const Pose pen = with([](Pose& p) { p.armR = 50; p.armL = 40; p.lookY = 0.9; p.prop = Prop::Pencil; });
  const Pose pen2 = with([](Pose& p) { p.armR = 62; p.armL = 40; p.lookY = 0.9; p.lookX = 0.4; p.prop = Prop::Pencil; });
  add("Write", alternate(pen, pen2, 2, 300), true);
  add("Writing", alternate(pen, pen2, 3, 300));
  add("WriteContinued", alternate(pen2, pen, 2, 300), true);
  add("WriteReturn", {{0, pen}, {200, pen}, {400, R}});
  add("LookDown", lookHold(0, 1));
  add("LookLeft", lookHold(-1, 0));
  add("LookRight", lookHold(1, 0));
  add("LookUp", lookHold(0, -1));
  add("LookUpBlink", lookBlink(0, -1));
  add("LookRightBlink", lookBlink(1, 0));
  add("LookLeftBlink", lookBlink(-1, 0));
  add("LookDownBlink", lookBlink(0, 1));
  add("LookDownReturn", lookReturn(0, 1));
  add("LookLeftReturn", lookReturn(-1, 0));
  add("LookRightReturn", lookReturn(1, 0));
  add("LookUpReturn", lookReturn(0, -1));
  add("DoMagic1", gesture(with([](Pose& p) { p.armR = 170; p.lookY = -1; p.smile = 0.5; p.prop = Prop::Sparkles; }), 300, 1000, 300));
  add("DoMagic2", gesture(with([](Pose& p) { p.armL = 100; p.armR = 100; p.lean = 5; p.prop = Prop::Sparkles; }), 300, 1000, 300));

  // Extra names a character file may add.
  add("Idle3_3", gesture(with([](Pose& p) { p.eyes = 0; p.headTilt = -15; p.dy = 0.03; p.prop = Prop::Thought; }), 500, 1200, 400));
  const struct { const char* name; double x, y; } corners[] = {
      {"DownLeft", -1, 1}, {"DownRight", 1, 1}, {"UpLeft", -1, -1}, {"UpRight", 1, -1}};
  // Each corner adds three names, such as LookDownLeft, LookDownLeftBlink and LookDownLeftReturn;
  // with Idle3_3 these make the 13 names that extraAnimationNames() lists.
  for (const auto& c : corners) {
    add(QStringLiteral("Look%1").arg(QLatin1String(c.name)), lookHold(c.x, c.y));
    add(QStringLiteral("Look%1Blink").arg(QLatin1String(c.name)), lookBlink(c.x, c.y));
    add(QStringLiteral("Look%1Return").arg(QLatin1String(c.name)), lookReturn(c.x, c.y));
  }
  return a;
}

// Built on the first call; when several threads arrive together, one builds the table and the
// others wait.
const QHash<QString, Animation>& library() {
  static const QHash<QString, Animation> lib = build();
  return lib;
}

}  // namespace

const QStringList& standardAnimationNames() {
  static const QStringList names = {
      "Blink", "Idle1_4", "Idle1_2", "Idle1_1", "Idle1_3", "Idle3_2", "Idle3_1", "Idle2_2", "Idle2_3", "Show", "Hide",
      "GestureRight", "Announce", "GestureLeft", "Acknowledge", "Think", "Pleased", "Hearing_4", "Hearing_1",
      "Hearing_2", "Hearing_3", "Congratulate_2", "Decline", "Confused", "DontRecognize", "StopListening", "Alert",
      "Sad", "Explain", "Wave", "GetAttention", "GetAttentionReturn", "Surprised", "Greet", "Uncertain", "GestureUp",
      "GestureDown", "Processing", "Suggest", "Idle1_6", "Idle1_5", "Searching", "MoveRight", "MoveLeft", "MoveUp",
      "MoveDown", "Read", "ReadReturn", "Writing", "Reading", "Write", "WriteReturn", "StartListening", "LookDown",
      "LookLeft", "LookRight", "LookUp", "LookUpBlink", "LookRightBlink", "LookLeftBlink", "LookDownBlink",
      "LookDownReturn", "LookLeftReturn", "LookRightReturn", "LookUpReturn", "ReadContinued", "WriteContinued",
      "Idle2_1", "GetAttentionContinued", "DoMagic2", "DoMagic1", "Process", "Search", "Congratulate", "Thinking",
      "RestPose"};
  return names;
}

const QStringList& extraAnimationNames() {
  static const QStringList names = {
      "Idle3_3",          "LookDownLeft",  "LookDownLeftBlink",  "LookDownLeftReturn", "LookDownRight",
      "LookDownRightBlink", "LookDownRightReturn", "LookUpLeft", "LookUpLeftBlink", "LookUpLeftReturn",
      "LookUpRight",      "LookUpRightBlink", "LookUpRightReturn"};
  return names;
}

// The pointer leads into the shared table, which nothing changes once it is built, so it stays
// valid and the caller must not delete it. Case is ignored; an unknown name gives nullptr.
const Animation* findAnimation(const QString& name) {
  const auto& lib = library();
  auto it = lib.constFind(name.toLower());
  return it == lib.constEnd() ? nullptr : &it.value();
}

}  // namespace agent
