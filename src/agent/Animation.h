#pragma once
// The characters' animations: a pose model and, for every animation name, a
// short sequence of poses that starts and ends at rest.
#include <QString>
#include <QStringList>
#include <vector>

namespace agent {

// Things a character can hold or show beside itself during an animation.
enum class Prop { None, Question, Exclamation, Stars, Tear, Ear, Bulb, Thought, Book, Pencil, Magnifier, Gear, Sparkles };

// A pose, relative to the rest pose (all zero but eyes, scale and opacity).
// Lengths are fractions of the character's height; angles in degrees.
struct Pose {
  double dx = 0, dy = 0;        // body offset
  double lean = 0;              // body rotation about the feet
  double headTilt = 0;          // head rotation
  double lookX = 0, lookY = 0;  // pupils, -1..1
  double eyes = 1;              // 0 closed, 1 open, >1 wide
  double mouth = 0;             // 0 shut .. 1 wide open
  double armL = 0, armR = 0;    // 0 hanging, 90 straight out, 180 straight up
  double scale = 1;
  double opacity = 1;
  double smile = 0;             // -1 sad .. 1 happy
  Prop prop = Prop::None;
  bool operator==(const Pose&) const = default;
};

Pose mix(const Pose& a, const Pose& b, double t);

struct Keyframe {
  int ms = 0;  // time to reach the pose from the previous one
  Pose pose;
};

struct Animation {
  QString name;
  std::vector<Keyframe> frames;  // starts from rest, ends at rest
  bool loops = false;            // repeats until something else is asked (bounded by the host)
  int durationMs() const;
  // The pose `ms` into one run of the animation (rest after its end).
  Pose poseAt(int ms) const;
};

// The names every character has: the program's fixed animation list, in its
// order, then "RestPose".
const QStringList& standardAnimationNames();
// The animation of that name (any case) among the standard names and the
// extra names a character file may add (see extraAnimationNames); null when
// there is none.
const Animation* findAnimation(const QString& name);
// Further names a character file may list (head turns to the corners and the
// like).
const QStringList& extraAnimationNames();

}  // namespace agent
