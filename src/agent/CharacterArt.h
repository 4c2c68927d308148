#pragma once
// Draws a character (parrot, wizard or genie) in a pose, with vector shapes.
#include <QPainter>
#include <QRectF>

#include "agent/Animation.h"
#include "agent/CharacterFile.h"

namespace agent {

// Paints the character into `area` (a square works best). timeSec drives the
// motion of spinning or twinkling props.
void paintCharacter(QPainter& p, const QRectF& area, const CharacterDescription& d, const Pose& pose, double timeSec);

}  // namespace agent
