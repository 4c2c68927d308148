// What assistive tools see of our own controls, read through Qt's
// accessibility interfaces (the same ones the desktop's AT-SPI bridge
// reads): the owner-drawn buttons' role, name, states, access key and press
// action; the progress bar's value; a task pane's groups and items; labels
// used as buttons, pressed by tools and by the keyboard.
#include "support/ControlsTest.h"

#include <QAccessible>
#include <QCheckBox>
#include <QRadioButton>
#include <QToolButton>
#include <QLabel>
#include <QVBoxLayout>

#include "TestHelpers.h"
#include "controls/Accessibility.h"
#include "controls/ChameleonButton.h"
#include "controls/XpButton.h"
#include "controls/XpProgressBar.h"
#include "platform/TaskPane.h"

using namespace controls;

namespace {

QAccessibleInterface* accessible(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

bool hasPress(QAccessibleInterface* a) {
  return a->actionInterface() &&
         a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction());
}

void press(QAccessibleInterface* a) { a->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); }

enum class Kind { Chameleon, Xp };

struct ButtonCase {
  Kind kind;
  const char* caption;
  const char* name;        // what a screen reader reads
  const char* accelerator;  // the access key as a tool shows it
  const char* label;
};

const ButtonCase kButtons[] = {
    {Kind::Chameleon, "&Save", "Save", "Alt+S", "ChameleonAccessKey"},
    {Kind::Chameleon, "Load Defaults", "Load Defaults", "", "ChameleonPlain"},
    {Kind::Chameleon, "Fish && &Chips", "Fish & Chips", "Alt+C", "ChameleonAmpersand"},
    {Kind::Xp, "&Update", "Update", "Alt+U", "XpAccessKey"},
    {Kind::Xp, "Start", "Start", "", "XpPlain"},
};

// Every program installs the interfaces before it makes its first window.
class AccessibleTest : public controls_test::ControlsTest {
 protected:
  void SetUp() override { installAccessibility(); }
};

class OwnerDrawnButtons : public AccessibleTest, public ::testing::WithParamInterface<ButtonCase> {};

// Role, name, access key, states and the press action, enabled and disabled.
TEST_P(OwnerDrawnButtons, AreNamedPushButtonsThatPress) {
  const ButtonCase& c = GetParam();
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  QWidget* button = nullptr;
  int clicks = 0;
  std::function<void(bool)> enable;
  if (c.kind == Kind::Chameleon) {
    auto* b = new ChameleonButton(&window, QStringLiteral("chameleonButton1"));
    b->setCaption(QString::fromUtf8(c.caption));
    QObject::connect(b, &ChameleonButton::Click, [&] { ++clicks; });
    enable = [b](bool e) { b->setEnabled(e); };
    button = b;
  } else {
    auto* b = new XpButton(&window, QStringLiteral("Command1"));
    b->setCaption(QString::fromUtf8(c.caption));
    QObject::connect(b, &XpButton::Click, [&] { ++clicks; });
    enable = [b](bool e) { b->setEnabled(e); };
    button = b;
  }
  layout->addWidget(button);
  window.show();
  window.activateWindow();
  button->setFocus();

  QAccessibleInterface* a = accessible(button);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Button);
  EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name));
  EXPECT_EQ(a->text(QAccessible::Accelerator), QString::fromUtf8(c.accelerator));
  EXPECT_TRUE(a->state().focusable);
  EXPECT_FALSE(a->state().disabled);
  EXPECT_TRUE(testing_support::pumpUntil([&] { return a->state().focused; }, 5000)) << "focus is not reported";
  ASSERT_TRUE(hasPress(a)) << a->actionInterface()->actionNames().join(u',').toStdString();

  // The press is carried out after the tool's request returns (a click may
  // open a modal window), once.
  press(a);
  EXPECT_EQ(clicks, 0);
  ASSERT_TRUE(testing_support::pumpUntil([&] { return clicks == 1; }, 5000));
  QCoreApplication::processEvents();
  EXPECT_EQ(clicks, 1);

  // Disabled: reported, no press offered, and a press asked anyway does nothing.
  enable(false);
  EXPECT_TRUE(a->state().disabled);
  EXPECT_FALSE(hasPress(a));
  press(a);
  QTest::qWait(50);
  EXPECT_EQ(clicks, 1);

  // A caption set later (a language file) renames it.
  enable(true);
  button->setProperty("Caption", QStringLiteral("&Other"));
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Other"));
  // A name the window gives wins over the caption.
  button->setAccessibleName(QStringLiteral("Given name"));
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Given name"));
}

INSTANTIATE_TEST_SUITE_P(a11yControls, OwnerDrawnButtons, ::testing::ValuesIn(kButtons),
                         [](const auto& info) { return std::string(info.param.label); });

class a11yControls : public AccessibleTest {};

// A chameleon button that acts as a two-state toggle is a check box whose
// checked state follows its value.
TEST_F(a11yControls, ToggleButtonReportsItsState) {
  QWidget window;
  auto* b = new ChameleonButton(&window, QStringLiteral("chameleonButton5"));
  b->setCaption(QStringLiteral("Listen"));
  b->setCheckBoxBehaviour(true);
  window.show();
  QAccessibleInterface* a = accessible(b);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::CheckBox);
  EXPECT_TRUE(a->state().checkable);
  EXPECT_FALSE(a->state().checked);
  press(a);
  ASSERT_TRUE(testing_support::pumpUntil([&] { return b->Value(); }, 5000));
  EXPECT_TRUE(a->state().checked);
}

TEST_F(a11yControls, ProgressBarReportsItsValue) {
  Xp_ProgressBar bar;
  bar.resize(200, 20);
  bar.setMax(200);
  bar.setValue(50);
  QAccessibleInterface* a = accessible(&bar);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::ProgressBar);
  ASSERT_NE(a->valueInterface(), nullptr);
  EXPECT_EQ(a->valueInterface()->currentValue().toInt(), 50);
  EXPECT_EQ(a->valueInterface()->minimumValue().toInt(), 0);
  EXPECT_EQ(a->valueInterface()->maximumValue().toInt(), 200);
  EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("25%"));
  bar.setValue(200);
  EXPECT_EQ(a->valueInterface()->currentValue().toInt(), 200);
  EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("100%"));
}

// Groups are named by their titles; items are push buttons named by their
// text (without the access-key mark) whose press reports the item's key.
TEST_F(a11yControls, TaskPaneGroupsAndItems) {
  platform::TaskPane pane;
  pane.addBar(QStringLiteral("SPECIAL"), QStringLiteral("Kelmora Task"), QStringLiteral("Main functions."));
  pane.addItem(QStringLiteral("SPECIAL"), {QStringLiteral("CONTROL"), QStringLiteral("Kelmora &Control Panel"), 0,
                                           QStringLiteral("Controls all voice commands functions."), true});
  pane.addBar(QStringLiteral("WEB"), QStringLiteral("Online Task"));
  pane.addItem(QStringLiteral("WEB"), {QStringLiteral("UPDATE"), QStringLiteral("Check For Updates"), 0, {}, false});
  pane.resize(250, 400);
  pane.show();
  QStringList keys;
  QObject::connect(&pane, &platform::TaskPane::itemClick, [&](const QString& k) { keys << k; });

  struct Expect {
    const char* item;
    const char* bar;
    const char* group;
    const char* name;
  };
  for (const Expect& e : {Expect{"CONTROL", "SPECIAL", "Kelmora Task", "Kelmora Control Panel"},
                          Expect{"UPDATE", "WEB", "Online Task", "Check For Updates"}}) {
    SCOPED_TRACE(e.item);
    QWidget* group = pane.findChild<QWidget*>(QStringLiteral("group:") + QString::fromLatin1(e.bar));
    ASSERT_NE(group, nullptr);
    QAccessibleInterface* g = accessible(group);
    EXPECT_EQ(g->role(), QAccessible::Grouping);
    EXPECT_EQ(g->text(QAccessible::Name), QString::fromUtf8(e.group));

    QAccessibleInterface* item = accessible(pane.itemWidget(QString::fromLatin1(e.item)));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::Button);
    EXPECT_EQ(item->text(QAccessible::Name), QString::fromUtf8(e.name));
    ASSERT_TRUE(hasPress(item));
    press(item);
    // The tool's request is answered first: an item may open a modal
    // dialog, which must not keep the tool waiting.
    EXPECT_FALSE(keys.contains(QString::fromLatin1(e.item))) << "the item ran inside the tool's request";
    ASSERT_TRUE(testing_support::pumpUntil([&] { return keys.contains(QString::fromLatin1(e.item)); }, 5000));
  }
}

// Qt's check boxes, option buttons and plain tool buttons keep their role,
// name and state, and a tool's press or toggle runs after its request was
// answered (ticking an option may open a message box).
TEST_F(a11yControls, QtButtonsAreAnsweredBeforeTheyAct) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* box = new QCheckBox(QStringLiteral("Enable &multi user support"), &window);
  auto* option = new QRadioButton(QStringLiteral("Yes"), &window);
  auto* tool = new QToolButton(&window);
  tool->setText(QStringLiteral("YES"));
  for (QWidget* w : std::initializer_list<QWidget*>{box, option, tool}) layout->addWidget(w);
  window.show();
  int clicks = 0;
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{box, option, tool})
    QObject::connect(b, &QAbstractButton::clicked, [&] { ++clicks; });
  struct Case {
    QAbstractButton* button;
    QAccessible::Role role;
    const char* name;
    QString action;
  };
  int expected = 0;
  for (const Case& c : {Case{box, QAccessible::CheckBox, "Enable multi user support", QAccessibleActionInterface::toggleAction()},
                        Case{box, QAccessible::CheckBox, "Enable multi user support", QAccessibleActionInterface::pressAction()},
                        Case{option, QAccessible::RadioButton, "Yes", QAccessibleActionInterface::toggleAction()},
                        Case{tool, QAccessible::Button, "YES", QAccessibleActionInterface::pressAction()}}) {
    SCOPED_TRACE(c.name);
    QAccessibleInterface* a = accessible(c.button);
    EXPECT_EQ(a->role(), c.role);
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name));
    const bool checkedBefore = c.button->isChecked();
    EXPECT_EQ(a->state().checked, checkedBefore);
    ASSERT_TRUE(a->actionInterface()->actionNames().contains(c.action));
    a->actionInterface()->doAction(c.action);
    EXPECT_EQ(clicks, expected) << "the button acted inside the tool's request";
    ++expected;
    ASSERT_TRUE(testing_support::pumpUntil([&] { return clicks == expected; }, 5000));
    if (c.button->isCheckable() && c.button != option) EXPECT_NE(c.button->isChecked(), checkedBefore);
  }
}

// A label used as a button: a tool's press and the keyboard (Tab to it,
// Space or Enter) reach the window's own click handling.
TEST_F(a11yControls, PressableLabelsClickLikeTheMouse) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* before = new QLabel(QStringLiteral("plain text"), &window);
  auto* link = new QLabel(QStringLiteral("Microphone &Adjustment Wizard"), &window);
  layout->addWidget(before);
  layout->addWidget(link);
  int releases = 0;
  struct Counter : QObject {
    int* n;
    explicit Counter(int* c) : n(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonRelease) ++*n;
      return false;
    }
  } counter(&releases);
  link->installEventFilter(&counter);
  makeLabelPressable(link, QAccessible::Link);
  window.show();
  window.activateWindow();

  QAccessibleInterface* plain = accessible(before);
  EXPECT_EQ(plain->role(), QAccessible::StaticText);
  QAccessibleInterface* a = accessible(link);
  EXPECT_EQ(a->role(), QAccessible::Link);
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Microphone Adjustment Wizard"));
  ASSERT_TRUE(hasPress(a));
  press(a);
  ASSERT_TRUE(testing_support::pumpUntil([&] { return releases == 1; }, 5000));

  link->setFocus();
  EXPECT_TRUE(link->hasFocus());
  for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return}) {
    const int was = releases;
    QTest::keyClick(link, k);
    EXPECT_EQ(releases, was + 1) << "key " << k;
  }
  QTest::keyClick(link, Qt::Key_X);
  EXPECT_EQ(releases, 3);
}

}  // namespace

namespace {

// Our windows are plain widgets, often made as children and turned into
// windows afterwards: they are windows to assistive tools all the same.
TEST_F(a11yControls, PlainWidgetWindowsAreWindows) {
  QWidget owner;
  auto* window = new QWidget(&owner);
  window->setWindowTitle(QStringLiteral("Kelmora - Control Panel"));  // an accessibility event before it is a window
  QAccessibleInterface* early = accessible(window);
  EXPECT_EQ(early->role(), QAccessible::Client);
  window->setWindowFlags(Qt::Window);
  EXPECT_EQ(accessible(window)->role(), QAccessible::Window);
  EXPECT_EQ(accessible(window)->text(QAccessible::Name), QStringLiteral("Kelmora - Control Panel"));
  auto* part = new QWidget(window);
  EXPECT_EQ(accessible(part)->role(), QAccessible::Client);
}

}  // namespace
