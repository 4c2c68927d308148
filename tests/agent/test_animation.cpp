// Every animation name plays something visible for a bounded time and comes
// back to rest; the three characters are drawn differently.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QPainter>
#include <gtest/gtest.h>

#include "agent/AgentError.h"
#include "agent/Animation.h"
#include "agent/CharacterArt.h"
#include "agent/CharacterFile.h"

using namespace agent;

namespace {

// The trailing slash is needed, because the tests append a bare file name such as "Peedy.acs" to
// it.
const QString kChars = QStringLiteral(KELMORI_SOURCE_DIR "/data/Chars/");

// The time `t` stays at 0.5 unless a caller passes another, so two renders of one character differ
// only through the pose.
QImage render(const CharacterDescription& d, const Pose& pose, double t = 0.5) {
  QImage img(d.width, d.height, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory. Without this fill the pixel counts below would
  // include garbage around the character.
  img.fill(Qt::transparent);
  QPainter p(&img);
  paintCharacter(p, QRectF(img.rect()), d, pose, t);
  return img;
}

// Walks the size of `a` and reads `b` at the same coordinates, so `b` must be at least as large.
int differingPixels(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

// Counts pixels with alpha above 128 of 255, so the faint edges left by smoothing don't count as
// part of the character.
int opaquePixels(const QImage& a) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (qAlpha(a.pixel(x, y)) > 128) ++n;
  return n;
}

}  // namespace

TEST(Animation, EveryNameIsBoundedVisibleAndEndsAtRest) {
  const CharacterDescription peedy = readCharacterFile(kChars + "Peedy.acs");
  const QImage rest = render(peedy, Pose{});
  QStringList names = standardAnimationNames();
  // Checked before the extra names are appended, so the 76 covers the standard names alone.
  EXPECT_EQ(names.size(), 76);  // the program's 75 and RestPose
  names << extraAnimationNames();
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const Animation* a = findAnimation(name);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, name);
    EXPECT_GT(a->durationMs(), 0);
    EXPECT_LE(a->durationMs(), 4000);
    EXPECT_EQ(a->poseAt(a->durationMs()), Pose{});
    // RestPose has passed the duration and end pose checks by now, but it can't differ from the
    // rest picture.
    if (name == u"RestPose") continue;
    // Somewhere in its run the picture differs from the rest pose.
    int most = 0;
    // Samples every 50 ms and keeps the largest difference, so one clearly visible moment is
    // enough. At the 4000 ms limit that makes 80 renders, from 0 to 3950.
    for (int t = 0; t < a->durationMs(); t += 50) most = std::max(most, differingPixels(rest, render(peedy, a->poseAt(t))));
    EXPECT_GT(most, 60) << "the animation shows no visible change";
  }
  EXPECT_EQ(findAnimation("juggle"), nullptr);
  // Lookup ignores case, and the entry found carries the name in its own spelling.
  EXPECT_EQ(findAnimation("WAVE")->name, QStringLiteral("Wave"));
}

TEST(Animation, TheThreeCharactersLookDifferent) {
  std::vector<QImage> pics;
  for (const char* f : {"Peedy.acs", "Merlin.acs", "Genie.acs"}) {
    const CharacterDescription d = readCharacterFile(kChars + f);
    pics.push_back(render(d, Pose{}));
    const int opaque = opaquePixels(pics.back());
    // For a 128 by 128 window (16384 pixels) the count would have to lie above 2730 and below
    // 12288.
    EXPECT_GT(opaque, d.width * d.height / 6) << f << ": the character fills little of its window";
    EXPECT_LT(opaque, d.width * d.height * 3 / 4) << f << ": the window is not see-through around the character";
    if (qEnvironmentVariableIsSet("KELMORI_DUMP_ART")) {  // a contact sheet of poses, for the eye
      const QStringList show = {"RestPose", "Wave", "Read", "Write", "DoMagic1", "Congratulate", "Sad", "Think", "Surprised", "Processing"};
      QImage sheet(d.width * show.size(), d.height, QImage::Format_ARGB32_Premultiplied);
      sheet.fill(QColor(230, 230, 230));
      QPainter sp(&sheet);
      for (int i = 0; i < show.size(); ++i) {
        const Animation* a = findAnimation(show[i]);
        sp.drawImage(i * d.width, 0, render(d, a->poseAt(a->durationMs() / 2)));
      }
      sp.end();
      // The variable's value is a plain prefix: "/tmp/art-" gives "/tmp/art-Peedy.acs.png".
      sheet.save(qEnvironmentVariable("KELMORI_DUMP_ART") + f + ".png");
    }
  }
  // Starting `j` after `i` compares each pair once: 0-1, 0-2 and 1-2.
  for (size_t i = 0; i < pics.size(); ++i)
    for (size_t j = i + 1; j < pics.size(); ++j)
      EXPECT_GT(differingPixels(pics[i], pics[j]), pics[i].width() * pics[i].height() / 5);
}

TEST(CharacterFile, BadFilesAreRefusedWithTheirNumbers) {
  struct Case {
    const char* text;
    int32_t number;
  };
  // The first case is valid and expects 0, meaning no error. The last one splits its literal
  // because "E" is a hex digit and would otherwise join the \x7f escape.
  const Case cases[] = {
      {"[Character]\nName=X\nStyle=parrot\n", 0},
      {"[Character]\nStyle=parrot\n", err::InvalidCharacterFile},
      {"[Character]\nName=X\nStyle=dragon\n", err::InvalidCharacterFile},
      {"[Character]\nName=X\nStyle=wizard\nWidth=0\n", err::InvalidCharacterFile},
      {"[Character]\nName=X\nStyle=genie\n[Colours]\nPrimary=notacolour\n", err::InvalidCharacterFile},
      {"[Character]\nName=X\nStyle=genie\n[Animations]\nExtra=Juggle\n", err::InvalidCharacterFile},
      {"\x7f" "ELF\x02\x01 binary", err::InvalidCharacterFile},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QString path = dir.filePath("c.acs");
    QFile f(path);
    // The cases share one path, so truncating keeps the tail of a longer earlier text out of a
    // shorter one.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.text);
    // Closing flushes the text to disk before the reader opens the file by name.
    f.close();
    try {
      readCharacterFile(path);
      // Reached only when nothing was thrown, so a bad file that loads fails here against its
      // non-zero number.
      EXPECT_EQ(c.number, 0);
    } catch (const AgentError& e) {
      EXPECT_EQ(e.number(), c.number) << e.what();
    }
  }
  try {
    readCharacterFile(dir.filePath("missing.acs"));
    ADD_FAILURE();
  } catch (const AgentError& e) {
    EXPECT_EQ(e.number(), err::FileNotFound);
  }
}
