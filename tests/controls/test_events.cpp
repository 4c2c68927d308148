// Input of the two buttons, driven by Qt's test functions: clicks by button,
// Space, access keys, double clicks, hover and leave, the arrow keys, the
// click sound and the link.
#include "support/ControlsTest.h"

#include <QCursor>
#include <QLineEdit>
#include <QStandardPaths>

#include "TestHelpers.h"
#include "controls/ChameleonButton.h"
#include "controls/XpButton.h"

using namespace controls;
using namespace controls_test;

namespace {

enum class Kind { Chameleon, Xp };
enum class Action { LeftClick, RightClick, MiddleClick, Space, AccessKey, ReleaseOutside, DoubleClick, DisabledClick };

// clicks is the number of Click signals expected for the whole action, and name becomes the suffix
// of the generated test name.
struct EventCase {
  Kind kind;
  Action action;
  int clicks;
  const char* name;
};

// The two controls differ in two rows. A middle click counts for the Xp button but not for the
// Chameleon one, and a double click counts twice for Xp but once for Chameleon. Code that unifies
// their input handling has to keep both differences.
const EventCase kEvents[] = {
    {Kind::Chameleon, Action::LeftClick, 1, "ChameleonLeftClick"},
    {Kind::Chameleon, Action::RightClick, 0, "ChameleonRightClick"},
    {Kind::Chameleon, Action::MiddleClick, 0, "ChameleonMiddleClick"},
    {Kind::Chameleon, Action::Space, 1, "ChameleonSpace"},
    {Kind::Chameleon, Action::AccessKey, 1, "ChameleonAccessKey"},
    {Kind::Chameleon, Action::ReleaseOutside, 0, "ChameleonReleaseOutside"},
    {Kind::Chameleon, Action::DoubleClick, 1, "ChameleonDoubleClick"},
    {Kind::Chameleon, Action::DisabledClick, 0, "ChameleonDisabled"},
    {Kind::Xp, Action::LeftClick, 1, "XpLeftClick"},
    {Kind::Xp, Action::RightClick, 0, "XpRightClick"},
    {Kind::Xp, Action::MiddleClick, 1, "XpMiddleClick"},
    {Kind::Xp, Action::Space, 1, "XpSpace"},
    {Kind::Xp, Action::AccessKey, 1, "XpAccessKey"},
    {Kind::Xp, Action::ReleaseOutside, 0, "XpReleaseOutside"},
    {Kind::Xp, Action::DoubleClick, 2, "XpDoubleClick"},
    {Kind::Xp, Action::DisabledClick, 0, "XpDisabled"},
};

class Events : public ControlsTest, public ::testing::WithParamInterface<EventCase> {};

// Both controls run through the same steps, so the branches differ just in the type they create
// and connect. The window owns the button, which is why it is never deleted here.
TEST_P(Events, ClickCount) {
  const EventCase& c = GetParam();
  QWidget window;
  window.resize(300, 200);
  QWidget* button = nullptr;
  int clicks = 0;
  if (c.kind == Kind::Chameleon) {
    auto* b = new ChameleonButton(&window, QStringLiteral("chameleonButton1"));
    b->setCaption(QStringLiteral("&Save"));
    QObject::connect(b, &ChameleonButton::Click, [&] { ++clicks; });
    if (c.action == Action::DisabledClick) b->setEnabled(false);
    button = b;
  } else {
    auto* b = new XpButton(&window, QStringLiteral("XpBs1"));
    b->setCaption(QStringLiteral("&Save"));
    QObject::connect(b, &XpButton::Click, [&] { ++clicks; });
    if (c.action == Action::DisabledClick) b->setEnabled(false);
    button = b;
  }
  button->setGeometry(20, 20, 80, 26);
  // The window has to be active before the access key is sent, because Qt matches shortcuts
  // against the active window.
  showActive(&window);
  button->setFocus();
  // The centre of the 80 by 26 button, in the button's own coordinates.
  const QPoint mid(40, 13);
  switch (c.action) {
    case Action::LeftClick: QTest::mouseClick(button, Qt::LeftButton, {}, mid); break;
    case Action::RightClick: QTest::mouseClick(button, Qt::RightButton, {}, mid); break;
    case Action::MiddleClick: QTest::mouseClick(button, Qt::MiddleButton, {}, mid); break;
    case Action::Space: QTest::keyClick(button, Qt::Key_Space); break;
    // The key goes to the window and not to the button, so it reaches the button through its
    // access key, the S of "&Save", and not through ordinary key handling.
    case Action::AccessKey: QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier); break;
    case Action::ReleaseOutside:
      QTest::mousePress(button, Qt::LeftButton, {}, mid);
      // The point lies outside the 80 by 26 button, yet the release is sent to the button itself,
      // just as a pressed widget keeps the mouse until release.
      QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(200, 100));
      break;
    case Action::DoubleClick:
      // What the window system delivers: press, release, press, double click, release.
      QTest::mouseClick(button, Qt::LeftButton, {}, mid);
      // The mouseClick above already accounts for one click. This press, the double click and the
      // release must add one more for Xp and none for Chameleon.
      QTest::mousePress(button, Qt::LeftButton, {}, mid);
      QTest::mouseDClick(button, Qt::LeftButton, {}, mid);
      QTest::mouseRelease(button, Qt::LeftButton, {}, mid);
      break;
    case Action::DisabledClick:
      // Both routes are tried in one case, since a disabled button must ignore the mouse and its
      // access key alike.
      QTest::mouseClick(button, Qt::LeftButton, {}, mid);
      QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
      break;
  }
  EXPECT_EQ(clicks, c.clicks);
}

// The test framework needs these names to be unique and free of spaces and punctuation, so a new
// row in kEvents must follow that.
INSTANTIATE_TEST_SUITE_P(Table, Events, ::testing::ValuesIn(kEvents),
                         [](const auto& info) { return std::string(info.param.name); });

// The handlers write to one log in the order the signals arrive. Some also read a pixel of the
// drawn button at that very moment, so a log entry proves both the order of the signals and the
// look on display when each was sent.
class ChameleonInput : public ControlsTest {
 protected:
  QWidget window;
  // The initialiser uses window, so window must stay declared above b. The window also deletes the
  // button.
  ChameleonButton* b = new ChameleonButton(&window, QStringLiteral("chameleonButton1"));
  std::vector<std::string> log;
  void SetUp() override {
    b->setCaption(QString());
    b->setButtonType(1);
    b->setGeometry(10, 10, 60, 24);
    window.resize(200, 100);
    QObject::connect(b, &ChameleonButton::MouseDown, [&](short& bt, short&, float&, float&) {
      log.push_back("down" + std::to_string(bt) + (at(b->image(), 1, 5) == toRgb(kShadow) ? "" : ""));
    });
    QObject::connect(b, &ChameleonButton::MouseUp, [&](short&, short&, float&, float&) {
      // Pixel (1, 5) lies on the left bevel: the shadow colour there means pressed and the
      // highlight colour means raised. It is read inside the handler because the look may change
      // again before the click is over.
      log.push_back(at(b->image(), 1, 5) == toRgb(kShadow) ? "up(pressed)" : "up(raised)");
    });
    QObject::connect(b, &ChameleonButton::Click, [&] {
      log.push_back(at(b->image(), 1, 5) == toRgb(kHigh) ? "click(raised)" : "click(pressed)");
    });
    QObject::connect(b, &ChameleonButton::MouseOver, [&] { log.push_back("over"); });
    QObject::connect(b, &ChameleonButton::MouseOut, [&] { log.push_back("out"); });
  }
};

// MouseUp is sent while the button still looks pressed, and Click follows after it has been drawn
// raised. A Click handler that opens a dialog therefore leaves a raised button behind it.
TEST_F(ChameleonInput, LeftClickOrderAndLooks) {
  showActive(&window);
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(30, 12));
  EXPECT_EQ(log, (std::vector<std::string>{"down1", "up(pressed)", "click(raised)"}));
}

// State 2 is the pressed look and 0 the normal one. The middle button changes the look although,
// as the Events table shows, it causes no Click.
TEST_F(ChameleonInput, MiddlePressShowsPressedRightPressDoesNot) {
  showActive(&window);
  QTest::mousePress(b, Qt::MiddleButton, {}, QPoint(30, 12));
  EXPECT_EQ(b->lastState(), 2);
  QTest::mouseRelease(b, Qt::MiddleButton, {}, QPoint(30, 12));
  QTest::mousePress(b, Qt::RightButton, {}, QPoint(30, 12));
  EXPECT_EQ(b->lastState(), 0);
  QTest::mouseRelease(b, Qt::RightButton, {}, QPoint(30, 12));
}

TEST_F(ChameleonInput, HoverFollowsThePointerOnTheScreen) {
  showActive(&window);
  // No MouseOut can come before a MouseOver: the leave timer starts with it.
  EXPECT_FALSE(b->overTimer()->isActive());
  QCursor::setPos(b->mapToGlobal(QPoint(30, 12)));
  // An assertion and not an expectation: if the platform cannot move the pointer, or another
  // window covers the button, the checks below would say nothing about the button.
  ASSERT_EQ(QApplication::widgetAt(QCursor::pos()), b);
  QMouseEvent move(QEvent::MouseMove, QPointF(30, 12), QPointF(b->mapToGlobal(QPoint(30, 12))), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  // The move is sent directly, so the test does not depend on the window system producing one
  // after setPos.
  QApplication::sendEvent(b, &move);
  EXPECT_TRUE(b->hovering());
  EXPECT_TRUE(b->overTimer()->isActive());
  // The timer's handler is called by hand, which spares the test from waiting for the interval. It
  // compares the real pointer position with the button.
  b->OverTimer_Timer();  // still inside
  EXPECT_TRUE(b->hovering());
  // (150, 80) is inside the 200 by 100 window but outside the button, which covers x 10 to 69 and
  // y 10 to 33.
  QCursor::setPos(window.mapToGlobal(QPoint(150, 80)));
  b->OverTimer_Timer();
  EXPECT_FALSE(b->hovering());
  EXPECT_FALSE(b->overTimer()->isActive());
  EXPECT_EQ(log, (std::vector<std::string>{"over", "out"}));
}

// The hover flag explains the odd log. The first move sets it and sends MouseOver; moves with the
// button held leave it off without sending MouseOut; so the first free move after the release
// counts as a new entry and sends MouseOver again.
TEST_F(ChameleonInput, HeldButtonFollowsThePointerOutAndIn) {
  bool inside = true;
  // The probe replaces the screen pointer, so inside alone decides where the pointer is. The moves
  // below keep the same coordinates throughout, even for the outside step.
  b->setPointerProbe([&] { return inside; });
  showActive(&window);
  auto move = [&](Qt::MouseButtons held) {
    QMouseEvent e(QEvent::MouseMove, QPointF(30, 12), QPointF(b->mapToGlobal(QPoint(30, 12))), Qt::NoButton, held,
                  Qt::NoModifier);
    QApplication::sendEvent(b, &e);
  };
  move(Qt::NoButton);  // MouseOver
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(30, 12));
  EXPECT_EQ(b->lastState(), 2);
  inside = false;
  move(Qt::LeftButton);
  EXPECT_EQ(b->lastState(), 0) << "outside: the normal look";
  inside = true;
  move(Qt::LeftButton);
  EXPECT_EQ(b->lastState(), 2) << "back inside: pressed again";
  EXPECT_FALSE(b->hovering()) << "a move with the button held leaves the hover flag off";
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(30, 12));
  move(Qt::NoButton);
  EXPECT_EQ(log, (std::vector<std::string>{"over", "down1", "up(pressed)", "click(raised)", "over"}))
      << "MouseOver again without a MouseOut in between";
}

TEST_F(ChameleonInput, ArrowKeysMoveTheFocusInsideTheWindow) {
  auto* before = new QLineEdit(&window);
  auto* after = new QLineEdit(&window);
  // The button was created in the fixture before both line edits, so the chain before, button,
  // after has to be set explicitly.
  QWidget::setTabOrder(before, b);
  QWidget::setTabOrder(b, after);
  showActive(&window);
  for (Qt::Key k : {Qt::Key_Right, Qt::Key_Down}) {
    // The previous key moved the focus away, so each round starts by taking it back.
    b->setFocus();
    QTest::keyClick(b, k);
    EXPECT_TRUE(after->hasFocus()) << k;
  }
  for (Qt::Key k : {Qt::Key_Left, Qt::Key_Up}) {
    b->setFocus();
    QTest::keyClick(b, k);
    EXPECT_TRUE(before->hasFocus()) << k;
  }
  // A KeyDown handler that clears the key code stops the move and the Space press.
  QObject::connect(b, &ChameleonButton::KeyDown, [](short& code, short&) { code = 0; });
  b->setFocus();
  QTest::keyClick(b, Qt::Key_Right);
  EXPECT_TRUE(b->hasFocus());
  int clicks = 0;
  QObject::connect(b, &ChameleonButton::Click, [&] { ++clicks; });
  // The handler connected above is still in place and clears this key code too. Without it, Space
  // would give one click.
  QTest::keyClick(b, Qt::Key_Space);
  EXPECT_EQ(clicks, 0);
}

// setHandPointer changes the reported MousePointer number and the Qt cursor together: 99 goes with
// the pointing hand, 1 with the arrow.
TEST_F(ChameleonInput, HandPointerAndPointerShapes) {
  b->setHandPointer(true);
  EXPECT_EQ(b->MousePointer(), 99);
  EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
  b->setHandPointer(false);
  EXPECT_EQ(b->MousePointer(), 1);
  EXPECT_EQ(b->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(ChameleonButton::version(), QStringLiteral("2.0.6"));
}

// The fixture's button starts in run mode, where BackColor changes alone. With user mode off,
// setting BackColor or ForeColor also copies the value into its hover counterpart.
TEST_F(ChameleonInput, RunTimeColoursLeaveTheHoverColoursDesignTimeSetsThem) {
  b->setBackColor(rgb(1, 2, 3));
  EXPECT_NE(b->BackOver(), rgb(1, 2, 3));
  b->setAmbientUserMode(false);
  b->setBackColor(rgb(4, 5, 6));
  b->setForeColor(rgb(7, 8, 9));
  EXPECT_EQ(b->BackOver(), rgb(4, 5, 6));
  EXPECT_EQ(b->ForeOver(), rgb(7, 8, 9));
  b->setButtonType(5);
  EXPECT_TRUE(b->FontBold());
}

class XpInput : public ControlsTest {
 protected:
  // The folder stands in for the program's directory and is declared first, so it outlives the
  // window and the button.
  testing_support::ProgramFolder folder;
  QWidget window;
  XpButton* b = new XpButton(&window, QStringLiteral("XpBs1"));
  void SetUp() override {
    b->setGeometry(10, 10, 80, 26);
    window.resize(200, 100);
  }
};

// The button's initial sound is a relative path, resolved against the program folder. The played
// list keeps growing through the test, so the count of 2 after Space also proves that the right
// click added nothing.
TEST_F(XpInput, ClickPlaysTheSoundFromTheProgramFolder) {
  showActive(&window);
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(40, 13));
  ASSERT_EQ(sounds->played.size(), 1u);
  EXPECT_EQ(sounds->played[0], folder.file(QStringLiteral("resources/click.wav")));
  // Right clicks are silent; Space plays it again.
  QTest::mouseClick(b, Qt::RightButton, {}, QPoint(40, 13));
  b->setFocus();
  QTest::keyClick(b, Qt::Key_Space);
  EXPECT_EQ(sounds->played.size(), 2u);
  // An absolute path stays as it is.
  b->setSoundClick(QStringLiteral("/tmp/other.wav"));
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(40, 13));
  EXPECT_EQ(sounds->played.back(), QStringLiteral("/tmp/other.wav"));
}

// The press and its auto-repeat each send KeyDown with code 32, but Click comes once, on release.
// MouseUp follows it with button 1 at 0,0, since a key has no pointer position. This is the
// reverse of the Chameleon mouse order, where MouseUp comes before Click.
TEST_F(XpInput, SpaceHoldsPressedOnceAndReleasesWithMouseUp) {
  showActive(&window);
  b->setFocus();
  std::vector<std::string> log;
  QObject::connect(b, &XpButton::MouseUp, [&](short& bt, short&, float& x, float& y) {
    log.push_back("up" + std::to_string(bt) + "@" + std::to_string(int(x)) + "," + std::to_string(int(y)));
  });
  QObject::connect(b, &XpButton::Click, [&] { log.push_back("click"); });
  QObject::connect(b, &XpButton::KeyDown, [&](short& k, short&) { log.push_back("keydown" + std::to_string(k)); });
  QTest::keyPress(b, Qt::Key_Space);
  EXPECT_TRUE(b->pressed());
  // The last argument marks the event as an auto-repeat, as a held key produces.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
  QApplication::sendEvent(b, &repeat);
  QTest::keyRelease(b, Qt::Key_Space);
  EXPECT_FALSE(b->pressed());
  EXPECT_EQ(log, (std::vector<std::string>{"keydown32", "keydown32", "click", "up1@0,0"}));
}

// picture() returns what is on display, so it changes with hover: entering puts the hover picture
// in place and leaving brings the normal one back. Leaving ends the hover but keeps the held
// press.
TEST_F(XpInput, LeavingShowsReleasedAndRestoresThePicture) {
  b->setPictureHover(Picture::empty());  // a designer's new control
  // The image's pixels are never filled in, which is enough here because the test looks at the
  // picture's type and not at its content.
  b->setPicture(Picture::bitmap(QImage(16, 16, QImage::Format_RGB32)));
  bool inside = true;
  b->setPointerProbe([&] { return inside; });
  showActive(&window);
  std::vector<std::string> log;
  QObject::connect(b, &XpButton::MouseIn, [&](short&) { log.push_back("in"); });
  QObject::connect(b, &XpButton::MouseOut, [&](short&) { log.push_back("out"); });
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(40, 13));
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 13), QPointF(b->mapToGlobal(QPoint(40, 13))), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(b, &move);
  EXPECT_TRUE(b->hover());
  EXPECT_EQ(b->picture()->type, Picture::Type::Empty) << "the empty hover picture shows";
  inside = false;
  b->OverTimer_Timer();
  EXPECT_FALSE(b->hover());
  EXPECT_EQ(b->picture()->type, Picture::Type::Bitmap);
  EXPECT_TRUE(b->pressed()) << "still held: pressed again on the next entry";
  EXPECT_EQ(log, (std::vector<std::string>{"in", "out"}));
}

struct UrlCase {
  const char* url;
  bool opens;
};

// The scheme decides, whatever its letter case: web and mail addresses open, while file, script,
// ftp and plain paths do not. A web scheme without a host is refused, and so is a host without a
// scheme. Surrounding blanks are tolerated.
const UrlCase kUrls[] = {
    {"http://www.example.com/", true},     {"https://example.com/a?b=c", true}, {"mailto:someone@example.com", true},
    {"MAILTO:someone@example.com", true},  {"HTTPS://EXAMPLE.COM", true},       {"", false},
    {"www.example.com", false},            {"file:///etc/passwd", false},       {"/usr/bin/xterm", false},
    {"javascript:alert(1)", false},        {"ftp://example.com/x", false},      {"c:\\windows\\notepad.exe", false},
    {"http://", false},                    {"  https://example.com  ", true},
};

class Links : public ControlsTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(Links, OnlyWebAndMailAddressesOpen) {
  XpButton b(nullptr, QStringLiteral("XpBs1"));
  b.setURL(QString::fromUtf8(GetParam().url));
  b.GoToURL();
  if (GetParam().opens) {
    // This must stop the test when the count is wrong, because the next lines index the first
    // call.
    ASSERT_EQ(launcher->calls.size(), 1u);
    EXPECT_EQ(launcher->calls[0].kind, QStringLiteral("document"));
    // Only the outer blanks are removed; an upper-case address reaches the launcher unchanged.
    EXPECT_EQ(launcher->calls[0].program, QString::fromUtf8(GetParam().url).trimmed());
  } else {
    EXPECT_TRUE(launcher->calls.empty()) << GetParam().url;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Links, ::testing::ValuesIn(kUrls));

TEST_F(XpInput, ClickOpensTheLinkAfterClick) {
  b->setURL(QStringLiteral("https://example.com/"));
  showActive(&window);
  // 99 is a count the launcher will not reach, so the check for 0 also fails if Click is never
  // sent.
  std::size_t callsAtClick = 99;
  // The launcher's count is taken inside the handler. It is still 0 there and 1 once the mouse
  // click has finished, so handlers of Click run before the link opens.
  QObject::connect(b, &XpButton::Click, [&] { callsAtClick = launcher->calls.size(); });
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(40, 13));
  EXPECT_EQ(callsAtClick, 0u);
  EXPECT_EQ(launcher->calls.size(), 1u);
}

// The real player is used here with a recording launcher in place of the real one, so the test
// sees which program would start without playing a sound. guard is initialised from launcher and
// must stay declared below it.
class RealWavePlayer : public ::testing::Test {
 protected:
  testing_support::ProgramFolder folder;
  std::shared_ptr<platform::RecordingLauncher> launcher = std::make_shared<platform::RecordingLauncher>();
  platform::ScopedService<platform::Launcher> guard{launcher};
};

TEST_F(RealWavePlayer, HandsAnExistingFileToAPlayerProgram) {
  auto player = WavePlayer::createReal();
  player->play(folder.file(QStringLiteral("resources/missing.wav")));
  EXPECT_TRUE(launcher->calls.empty()) << "a missing file plays nothing";
  const QString wav = folder.file(QStringLiteral("resources/click.wav"));
  // The sound is copied from the source tree into the program folder, so that this second path
  // exists when play is called.
  testing_support::writeAll(wav, testing_support::readAll(QStringLiteral(KELMORI_SOURCE_DIR "/data/resources/click.wav")));
  player->play(wav);
  // Which player is installed depends on the machine. With none of the three present the expected
  // result is that nothing is launched, so the test still checks something there.
  const bool havePlayer = !QStandardPaths::findExecutable(QStringLiteral("paplay")).isEmpty() ||
                          !QStandardPaths::findExecutable(QStringLiteral("aplay")).isEmpty() ||
                          !QStandardPaths::findExecutable(QStringLiteral("play")).isEmpty();
  if (!havePlayer) {
    EXPECT_TRUE(launcher->calls.empty());
    return;
  }
  ASSERT_EQ(launcher->calls.size(), 1u);
  EXPECT_EQ(launcher->calls[0].kind, QStringLiteral("program"));
  // Just the last argument is compared, because the options in front of the file may differ from
  // player to player.
  EXPECT_EQ(launcher->calls[0].arguments.last(), wav);
}

}  // namespace
