#pragma once
// The cartoon tutor's script: eleven lines that Peedy speaks, each after the
// moves and animations that take him to the part of the editor it explains.
#include <QString>
#include <vector>

namespace cartoon {

// What Peedy does before a line: move to a screen point, show himself, or
// play an animation.
struct TutorAct {
  enum Kind { Move, Show, Play } kind;
  int x = 0, y = 0;
  QString animation;
};

struct TutorStep {
  std::vector<TutorAct> before;
  QString line;  // spoken as written; "\emp\" stresses the next word
};

// The eleven steps, in order.
const std::vector<TutorStep>& tutorSteps();

}  // namespace cartoon
