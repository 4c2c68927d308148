/*
 * Paints one frame of a character from its description (colours, style) and a pose (arms, face,
 * prop, body motion). paintCharacter maps a 100-unit box onto the target area, applies the body
 * motion to the painter and hands over to the drawing function of the style. Those functions work
 * in fixed box coordinates, y growing downwards, and layer shapes from back to front, so the order
 * of calls decides what covers what. They finish with prop, outside the head's rotation. Nothing
 * is kept between calls; moving props and smoke follow the time passed in.
 */
#include "agent/CharacterArt.h"

#include <QPainterPath>
#include <cmath>

namespace agent {

namespace {

constexpr double kPi = 3.14159265358979;
const QColor kInk(40, 30, 30);

// The end of an arm of `length` hanging from `shoulder` at `angle` degrees
// (0 down, 90 out to its side, 180 up); side -1 is the left of the picture.
QPointF armEnd(QPointF shoulder, double length, double angle, int side) {
  // Sine gives the sideways part and cosine the downward one, since y grows down: length 20 at 90
  // degrees on side 1 ends 20 to the right, at 180 degrees 20 above the shoulder.
  const double a = angle * kPi / 180.0;
  return shoulder + QPointF(side * std::sin(a) * length, std::cos(a) * length);
}

// Draws the line twice, a darker one 1.2 wider first and the colour over it, which leaves a rim of
// 0.6 on both sides.
void limb(QPainter& p, QPointF from, QPointF to, double width, const QColor& c) {
  QPen pen(c.darker(130), width + 1.2, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  p.drawLine(from, to);
  pen.setColor(c);
  pen.setWidthF(width);
  p.setPen(pen);
  p.drawLine(from, to);
}

void eyes(QPainter& p, QPointF left, QPointF right, double r, const Pose& pose, const QColor& white) {
  for (QPointF c : {left, right}) {
    if (pose.eyes < 0.15) {
      p.setPen(QPen(kInk, 1.4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(c - QPointF(r, 0), c + QPointF(r, 0));
      continue;
    }
    // The height follows the opening up to 1.5 r, while the width stays at r until the opening
    // passes about 1.11. With r 5 and an opening of 1.5 the half-axes are 6.75 and 7.5.
    const double h = r * std::min(pose.eyes, 1.5);
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(white);
    p.drawEllipse(c, r * std::max(1.0, pose.eyes * 0.9), h);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    // A look of 1 moves the pupil 0.45 r sideways; with its own radius of 0.42 r it reaches 0.87 r
    // and stays within the white.
    const QPointF pupil = c + QPointF(pose.lookX * r * 0.45, pose.lookY * h * 0.45);
    p.drawEllipse(pupil, r * 0.42, std::min(r * 0.42, h * 0.8));
    p.setBrush(Qt::white);
    p.drawEllipse(pupil + QPointF(-r * 0.15, -r * 0.15), r * 0.12, r * 0.12);
  }
}

void mouth(QPainter& p, QPointF c, double w, const Pose& pose) {
  if (pose.mouth > 0.05) {
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(QColor(120, 20, 30));
    p.drawEllipse(c, w * 0.45, w * 0.35 * pose.mouth + 0.6);
    return;
  }
  QPainterPath path(c - QPointF(w / 2, 0));
  // The curve dips half as far as its control point: with w 8 and a smile of 1 that point lies 4.4
  // below and the lip's middle 2.2. The 0.8 gives a neutral face a slight smile; a clearly
  // negative smile bends the mouth the other way.
  path.quadTo(c + QPointF(0, pose.smile * w * 0.45 + 0.8), c + QPointF(w / 2, 0));
  p.setPen(QPen(kInk, 1.1, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

void star(QPainter& p, QPointF c, double r, const QColor& colour) {
  QPainterPath s;
  for (int i = 0; i < 10; ++i) {
    // Ten corners 36 degrees apart, starting at the top (-90 degrees); the odd ones lie at 0.45 r
    // and form the notches.
    const double a = -kPi / 2 + i * kPi / 5;
    const double rr = (i % 2) ? r * 0.45 : r;
    const QPointF pt = c + QPointF(std::cos(a) * rr, std::sin(a) * rr);
    if (i == 0) s.moveTo(pt);
    else s.lineTo(pt);
  }
  s.closeSubpath();
  p.setPen(QPen(colour.darker(140), 0.5));
  p.setBrush(colour);
  p.drawPath(s);
}

// The text becomes a path so that it can be filled and outlined in different colours. `at` is the
// left end of its baseline, not a top corner.
void bigMark(QPainter& p, QPointF at, const QString& text, const QColor& colour) {
  QFont f = p.font();
  f.setPixelSize(22);
  f.setBold(true);
  QPainterPath path;
  path.addText(at, f, text);
  p.setPen(QPen(kInk, 1.0));
  p.setBrush(colour);
  p.drawPath(path);
}

void gear(QPainter& p, QPointF c, double r, double angle, const QColor& colour) {
  p.save();
  p.translate(c);
  p.rotate(angle);
  p.setPen(QPen(colour.darker(160), 0.8));
  p.setBrush(colour);
  // The painter turns between teeth, so one rectangle serves for all eight, and 8 times 45 is a
  // full turn. The teeth run from 0.75 r to 1.25 r; the disc drawn next covers their inner half.
  for (int i = 0; i < 8; ++i) {
    p.drawRect(QRectF(-r * 0.18, -r * 1.25, r * 0.36, r * 0.5));
    p.rotate(45);
  }
  p.drawEllipse(QPointF(0, 0), r, r);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(0, 0), r * 0.35, r * 0.35);
  p.restore();
}

// Props drawn in front of the character; head: the head's centre; hand: the
// right hand; handL: the left hand.
void prop(QPainter& p, Prop what, QPointF head, QPointF hand, QPointF handL, const CharacterDescription& d, double t) {
  switch (what) {
    case Prop::None: return;
    case Prop::Question: bigMark(p, head + QPointF(16, -8), QStringLiteral("?"), d.accent); return;
    case Prop::Exclamation: bigMark(p, head + QPointF(17, -6), QStringLiteral("!"), QColor(230, 40, 40)); return;
    case Prop::Stars:
      for (int i = 0; i < 5; ++i) {
        // Five stars 72 degrees apart circle on a flat ellipse at 2 radians a second, about 3.1
        // seconds a round.
        const double a = t * 2.0 + i * 2 * kPi / 5;
        star(p, head + QPointF(std::cos(a) * 24, std::sin(a) * 10 - 14), 3.5, d.accent);
      }
      return;
    case Prop::Tear:
      p.setPen(QPen(QColor(30, 90, 200), 0.6));
      p.setBrush(QColor(120, 180, 255));
      // The tear slides down 8 units in two thirds of a second and starts again: at t 0.5 it has
      // fallen 6.
      p.drawEllipse(head + QPointF(-8, 8 + std::fmod(t * 12, 8)), 1.8, 2.8);
      return;
    case Prop::Ear:
      p.setBrush(Qt::NoBrush);
      for (int i = 0; i < 3; ++i) {
        // The radii grow by 4 units in half a second and jump back. As 4 is also the gap between
        // rings, a ring ends where the next one began, and the waves seem to flow outwards without
        // a break.
        const double r = 6 + i * 4 + std::fmod(t * 8, 4);
        p.setPen(QPen(QColor(60, 60, 60, 200 - i * 50), 1.2));
        // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock: 120 to 240
        // degrees is the left-facing third of the circle.
        p.drawArc(QRectF(head.x() - 18 - r, head.y() - r, 2 * r, 2 * r), 120 * 16, 120 * 16);
      }
      return;
    case Prop::Bulb: {
      const QPointF c = head + QPointF(0, -26);
      p.setPen(QPen(kInk, 0.8));
      p.setBrush(QColor(255, 240, 120));
      p.drawEllipse(c, 6, 6.5);
      p.setBrush(QColor(150, 150, 150));
      p.drawRect(QRectF(c.x() - 2.5, c.y() + 5.5, 5, 3));
      return;
    }
    case Prop::Thought:
      p.setPen(QPen(kInk, 0.7));
      p.setBrush(Qt::white);
      p.drawEllipse(head + QPointF(14, -14), 2, 2);
      p.drawEllipse(head + QPointF(19, -20), 3, 3);
      p.drawEllipse(head + QPointF(28, -30), 9, 6);
      return;
    case Prop::Book: {
      const QPointF c = (hand + handL) / 2 + QPointF(0, 2);
      p.setPen(QPen(kInk, 0.8));
      p.setBrush(QColor(150, 70, 40));
      p.drawRect(QRectF(c.x() - 13, c.y() - 8, 26, 16));
      p.setBrush(QColor(250, 245, 230));
      p.drawRect(QRectF(c.x() - 11.5, c.y() - 7, 11, 14));
      p.drawRect(QRectF(c.x() + 0.5, c.y() - 7, 11, 14));
      return;
    }
    case Prop::Pencil: {
      p.setPen(QPen(kInk, 0.8));
      p.setBrush(QColor(250, 245, 230));
      p.drawRect(QRectF(hand.x() - 16, hand.y() + 2, 20, 14));
      p.save();
      p.translate(hand);
      p.rotate(-35);
      p.setBrush(QColor(250, 200, 40));
      p.drawRect(QRectF(-1.5, -14, 3, 14));
      p.restore();
      return;
    }
    case Prop::Magnifier: {
      p.setPen(QPen(QColor(90, 60, 30), 2.4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(hand, hand + QPointF(6, -8));
      p.setPen(QPen(kInk, 1.4));
      p.setBrush(QColor(200, 230, 255, 150));
      p.drawEllipse(hand + QPointF(9, -13), 6, 6);
      return;
    }
    case Prop::Gear: gear(p, head + QPointF(0, -28), 6, t * 120, QColor(160, 160, 170)); return;
    case Prop::Sparkles:
      for (int i = 0; i < 6; ++i) {
        // Distance and size pulse with the time, shifted by i so that the six differ; their
        // directions stay fixed, about 60 degrees apart.
        const double a = t * 3 + i;
        const double r = 6 + 5 * std::fabs(std::sin(a));
        star(p, hand + QPointF(std::cos(i * 1.05) * r, std::sin(i * 1.05) * r - 4), 2 + std::fabs(std::sin(a * 1.7)) * 2,
             i % 2 ? d.accent : d.trim);
      }
      return;
  }
}

// The parrot has a beak in place of a mouth, so the smile shows here as blushing cheeks once it
// passes 0.5.
void parrot(QPainter& p, const CharacterDescription& d, const Pose& pose, double t) {
  const QColor body = d.primary, belly = d.secondary, beak = d.accent, feet = d.skin, crest = d.trim;
  // Tail.
  p.setPen(QPen(body.darker(150), 0.8));
  p.setBrush(body.darker(120));
  p.drawPolygon(QPolygonF({QPointF(56, 78), QPointF(74, 97), QPointF(64, 98), QPointF(48, 82)}));
  p.setBrush(crest);
  p.drawPolygon(QPolygonF({QPointF(58, 84), QPointF(70, 97), QPointF(66, 98), QPointF(54, 86)}));
  // Feet.
  p.setPen(QPen(feet.darker(140), 2.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(44, 86), QPointF(42, 95));
  p.drawLine(QPointF(56, 86), QPointF(58, 95));
  // Body and belly.
  p.setPen(QPen(body.darker(150), 0.9));
  p.setBrush(body);
  p.drawEllipse(QPointF(50, 64), 21, 25);
  p.setPen(Qt::NoPen);
  p.setBrush(belly);
  p.drawEllipse(QPointF(50, 70), 12.5, 16);
  // Wings.
  const QPointF shL(32, 56), shR(68, 56);
  const QPointF endL = armEnd(shL, 20, pose.armL, -1), endR = armEnd(shR, 20, pose.armR, 1);
  limb(p, shL, endL, 9, body.darker(115));
  limb(p, shR, endR, 9, body.darker(115));
  // Head.
  p.save();
  // Turns the head about the neck at (50, 44): the painter moves there, rotates and moves back, so
  // the head's parts keep their plain box coordinates.
  p.translate(50, 44);
  p.rotate(pose.headTilt);
  p.translate(-50, -44);
  p.setPen(QPen(crest.darker(130), 0.8));
  p.setBrush(crest);
  for (int i = -1; i <= 1; ++i)
    p.drawEllipse(QPointF(50 + i * 5, 10 - (i == 0 ? 2 : 0)), 3, 7);
  p.setPen(QPen(body.darker(150), 0.9));
  p.setBrush(body);
  p.drawEllipse(QPointF(50, 28), 18, 17);
  if (pose.smile > 0.5) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 120, 140, 140));
    p.drawEllipse(QPointF(38, 34), 3.5, 2.2);
    p.drawEllipse(QPointF(62, 34), 3.5, 2.2);
  }
  eyes(p, QPointF(43, 24), QPointF(57, 24), 5, pose, Qt::white);
  // Beak: the lower part drops as the mouth opens.
  p.setPen(QPen(beak.darker(150), 0.8));
  p.setBrush(beak.darker(115));
  // With the mouth closed the lower tip, at y 40, hides behind the upper beak, which reaches 42
  // and is drawn later; a mouth of 1 drops it to 46.
  const double drop = pose.mouth * 6;
  p.drawPolygon(QPolygonF({QPointF(46, 34), QPointF(54, 34), QPointF(50, 40 + drop)}));
  p.setBrush(beak);
  QPainterPath upper(QPointF(44, 30));
  upper.quadTo(QPointF(50, 26), QPointF(56, 30));
  upper.quadTo(QPointF(55, 38), QPointF(50, 42));
  upper.quadTo(QPointF(47, 36), QPointF(44, 30));
  p.drawPath(upper);
  p.restore();
  // The head's tilt is undone by now, so props stay upright and are placed by the untilted head;
  // the wing ends serve as hands.
  prop(p, pose.prop, QPointF(50, 28), endR, endL, d, t);
}

void wizard(QPainter& p, const CharacterDescription& d, const Pose& pose, double t) {
  const QColor robe = d.primary, beard = d.secondary, gold = d.accent, skin = d.skin, trim = d.trim;
  // Robe.
  p.setPen(QPen(robe.darker(160), 0.9));
  p.setBrush(robe);
  QPainterPath r(QPointF(36, 48));
  r.lineTo(64, 48);
  r.lineTo(80, 97);
  r.quadTo(50, 100, 20, 97);
  r.closeSubpath();
  p.drawPath(r);
  p.setPen(Qt::NoPen);
  p.setBrush(trim);
  p.drawRect(QRectF(34, 70, 32, 3));
  star(p, QPointF(38, 86), 3, gold);
  star(p, QPointF(62, 80), 2.5, gold);
  star(p, QPointF(52, 92), 2, gold);
  // Arms: wide sleeves with hands.
  const QPointF shL(38, 52), shR(62, 52);
  const QPointF endL = armEnd(shL, 21, pose.armL, -1), endR = armEnd(shR, 21, pose.armR, 1);
  limb(p, shL, endL, 9, robe.lighter(115));
  limb(p, shR, endR, 9, robe.lighter(115));
  p.setPen(QPen(skin.darker(140), 0.7));
  p.setBrush(skin);
  p.drawEllipse(endL, 3.6, 3.6);
  p.drawEllipse(endR, 3.6, 3.6);
  // Head, beard, hat.
  p.save();
  p.translate(50, 48);
  p.rotate(pose.headTilt);
  p.translate(-50, -48);
  p.setPen(QPen(skin.darker(140), 0.8));
  p.setBrush(skin);
  p.drawEllipse(QPointF(50, 36), 12, 13);
  p.setPen(QPen(beard.darker(125), 0.8));
  p.setBrush(beard);
  // The beard's upper edge dips to y 42 in the middle, above the mouth at 44, so the mouth must be
  // drawn after it or would be covered.
  QPainterPath b(QPointF(38, 38));
  b.quadTo(QPointF(40, 62), QPointF(50, 72));
  b.quadTo(QPointF(60, 62), QPointF(62, 38));
  b.quadTo(QPointF(50, 46), QPointF(38, 38));
  p.drawPath(b);
  eyes(p, QPointF(45, 33), QPointF(55, 33), 3.2, pose, Qt::white);
  p.setPen(QPen(beard.darker(110), 2.2, Qt::SolidLine, Qt::RoundCap));  // eyebrows
  p.drawLine(QPointF(41.5, 28.5 - pose.eyes), QPointF(48, 28 - pose.eyes));
  p.drawLine(QPointF(52, 28 - pose.eyes), QPointF(58.5, 28.5 - pose.eyes));
  mouth(p, QPointF(50, 44), 7, pose);
  p.setPen(QPen(beard.darker(120), 0.8));  // moustache
  p.setBrush(beard);
  p.drawEllipse(QPointF(46.5, 41.5), 4, 1.8);
  p.drawEllipse(QPointF(53.5, 41.5), 4, 1.8);
  // Hat.
  p.setPen(QPen(robe.darker(160), 0.9));
  p.setBrush(robe.darker(110));
  // The tip at y -1 leaves the 100-unit box and uses the room that paintCharacter keeps above it.
  QPainterPath h(QPointF(36, 27));
  h.quadTo(QPointF(48, 12), QPointF(60, -1));
  h.quadTo(QPointF(56, 12), QPointF(64, 27));
  h.closeSubpath();
  p.drawPath(h);
  p.drawEllipse(QPointF(50, 27), 19, 3.6);
  star(p, QPointF(50, 18), 3, gold);
  p.restore();
  prop(p, pose.prop, QPointF(50, 34), endR, endL, d, t);
}

void genie(QPainter& p, const CharacterDescription& d, const Pose& pose, double t) {
  const QColor skin = d.skin, vest = d.secondary, gold = d.accent, smoke = d.trim, deep = d.primary;
  // Smoke tail.
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 7; ++i) {
    // k runs from 0 at the waist to 1 at the tail's end: the centre moves from (50, 72) to (38,
    // 94), the half-axes shrink from 12 and 6 to 5 and 3.5, and the alpha falls from 220 to 112.
    // The phase step of 0.9 makes the sway travel along the tail.
    const double k = i / 6.0;
    const double sway = std::sin(t * 2 + i * 0.9) * 2.5;
    QColor c = i % 2 ? smoke : deep.lighter(130);
    c.setAlpha(220 - i * 18);
    p.setBrush(c);
    p.drawEllipse(QPointF(50 - k * 12 + sway, 72 + k * 22), 12 - k * 7, 6 - k * 2.5);
  }
  // Torso and vest.
  p.setPen(QPen(skin.darker(150), 0.9));
  p.setBrush(skin);
  QPainterPath torso(QPointF(35, 46));
  torso.lineTo(65, 46);
  torso.quadTo(62, 62, 58, 76);
  torso.lineTo(42, 76);
  torso.quadTo(38, 62, 35, 46);
  p.drawPath(torso);
  p.setPen(QPen(vest.darker(150), 0.8));
  p.setBrush(vest);
  p.drawPolygon(QPolygonF({QPointF(35, 46), QPointF(45, 46), QPointF(44, 70), QPointF(40, 72)}));
  p.drawPolygon(QPolygonF({QPointF(65, 46), QPointF(55, 46), QPointF(56, 70), QPointF(60, 72)}));
  p.setBrush(gold);
  p.drawRect(QRectF(41, 72, 18, 4));
  // Arms with bracelets.
  const QPointF shL(36, 50), shR(64, 50);
  const QPointF endL = armEnd(shL, 22, pose.armL, -1), endR = armEnd(shR, 22, pose.armR, 1);
  limb(p, shL, endL, 6.5, skin);
  limb(p, shR, endR, 6.5, skin);
  // The bracelets sit a quarter of the way back from hand to shoulder, 5.5 units on an arm of 22,
  // at any arm angle.
  for (QPointF e : {endL + (shL - endL) * 0.25, endR + (shR - endR) * 0.25}) {
    p.setPen(QPen(gold.darker(140), 0.6));
    p.setBrush(gold);
    p.drawEllipse(e, 3.6, 3.6);
  }
  // Head and turban.
  p.save();
  p.translate(50, 46);
  p.rotate(pose.headTilt);
  p.translate(-50, -46);
  p.setPen(QPen(skin.darker(150), 0.8));
  p.setBrush(skin);
  p.drawPolygon(QPolygonF({QPointF(36, 30), QPointF(30, 24), QPointF(38, 34)}));  // ears
  p.drawPolygon(QPolygonF({QPointF(64, 30), QPointF(70, 24), QPointF(62, 34)}));
  p.drawEllipse(QPointF(50, 32), 13, 14);
  eyes(p, QPointF(45, 30), QPointF(55, 30), 3.6, pose, Qt::white);
  p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap));  // brows
  p.drawLine(QPointF(41.5, 25.5), QPointF(47.5, 24.5 - pose.smile));
  p.drawLine(QPointF(52.5, 24.5 - pose.smile), QPointF(58.5, 25.5));
  mouth(p, QPointF(50, 39), 8, pose);
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawPolygon(QPolygonF({QPointF(48, 44), QPointF(52, 44), QPointF(50, 49)}));  // goatee
  p.setPen(QPen(vest.darker(150), 0.9));
  p.setBrush(vest);
  p.drawEllipse(QPointF(50, 20), 15, 8);
  p.drawEllipse(QPointF(50, 14), 9, 6);
  p.setPen(QPen(gold.darker(150), 0.7));
  p.setBrush(gold);
  p.drawEllipse(QPointF(50, 21), 2.8, 3.4);
  p.restore();
  prop(p, pose.prop, QPointF(50, 30), endR, endL, d, t);
}

}  // namespace

void paintCharacter(QPainter& p, const QRectF& area, const CharacterDescription& d, const Pose& pose, double timeSec) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The figure stands in a 100-unit box at the bottom; the room above it is
  // for hats, props and jumps.
  const double s = std::min(area.width(), area.height()) / 116.0;
  p.translate(area.center().x() - 50 * s, area.bottom() - 100 * s);
  p.scale(s, s);
  // Body motion: offset, lean about the feet, scale about the feet.
  p.translate(pose.dx * 100, pose.dy * 100);
  p.translate(50, 96);
  p.rotate(pose.lean);
  p.scale(pose.scale, pose.scale);
  p.translate(-50, -96);
  p.setOpacity(std::clamp(pose.opacity, 0.0, 1.0));
  switch (d.style) {
    case ArtStyle::Parrot: parrot(p, d, pose, timeSec); break;
    case ArtStyle::Wizard: wizard(p, d, pose, timeSec); break;
    case ArtStyle::Genie: genie(p, d, pose, timeSec); break;
  }
  p.restore();
}

}  // namespace agent
