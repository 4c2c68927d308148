#pragma once
// The character's idle scenes and the main window's tips.
#include <QString>
#include <QStringList>
#include <functional>

#include "agent/Host.h"

namespace character {

// One request of a scene: an animation to play, a line to speak, or a pass
// over pending window events.
struct SceneStep {
  enum class Kind { Play, Speak, Yield };
  Kind kind;
  QString text;
};

// The scene of an index (1..27; every other index: the "Wave" scene).
const std::vector<SceneStep>& scene(int index);

// Stops everything the character does, shows it when hidden and queues the
// scene's requests. Errors are recorded with the label
// "Module1.RandomAction(Index)" and passed on.
void RandomAction(agent::Character& character, short& Index);

// The tip of an index (1..9; every other index: the fallback tip).
QString tipText(int index);
// The text ShowRandomTip puts into the tip label.
QString ShowRandomTip(short& Index);

// The program's shared random generator: a number in [0, 1).
double Rnd();

}  // namespace character
