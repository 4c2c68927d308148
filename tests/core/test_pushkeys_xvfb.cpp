// Key strings typed by XTest into a real window on a private X server, on the
// US layout and on a German one, and a character the layout lacks.
#include <gtest/gtest.h>
#include <optional>

#include <QProcess>

#include "core/KeySender.h"
#include "platform/KeyInjector.h"
#include "TestHelpers.h"
#include "platform/Service.h"
#include "test_pushkeys_support.h"

namespace {

using platform::KeyInjector;

// The child process: the window that records what it receives.
TEST(KeyReceiver, Run) {
  if (qEnvironmentVariableIsEmpty("KELMORI_TEST_KEY_RECEIVER")) GTEST_SKIP() << "runs only as the tests' key receiver";
  keytest::runReceiver();
}

class PushKeysX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok()) << "Xvfb did not start";
    display_.emplace("DISPLAY", xvfb_.display());
    dpy_ = XOpenDisplay(xvfb_.display().toLocal8Bit().constData());
    ASSERT_NE(dpy_, nullptr);
    kb_ = std::make_unique<platform::ScopedService<KeyInjector>>(KeyInjector::createReal());
    receiver_ = std::make_unique<keytest::ReceiverProcess>(
        QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--gtest_filter=KeyReceiver.Run")},
        xvfb_.display());
    ASSERT_TRUE(receiver_->waitReady(30000)) << "the receiver window did not get the focus";
  }
  void TearDown() override {
    receiver_.reset();
    kb_.reset();
    if (dpy_) XCloseDisplay(dpy_);
    display_.reset();
  }

  // Types the key string, then F12 as an end mark; the tokens the window got.
  QStringList typed(const QString& keys) {
    core::PushKeys(keys);
    EXPECT_TRUE(keytest::heldModifiers(dpy_).isEmpty())
        << keys.toStdString() << ": " << keytest::heldModifiers(dpy_).join(u", ").toStdString();
    core::PushKeys(QStringLiteral("{F12}"));
    QStringList tokens;
    EXPECT_TRUE(receiver_->tokensUntil(QStringLiteral("<F12>"), &tokens, 10000)) << keys.toStdString();
    return tokens;
  }

  void switchToGerman() {
    // The XTest keyboard takes a new keymap only once it has sent an event.
    auto& kb = platform::service<KeyInjector>();
    kb.begin();
    kb.tapKey(145);
    kb.tapKey(145);
    kb.end();
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"),
                                {QStringLiteral("-display"), xvfb_.display(), QStringLiteral("de")}),
              0);
    XSync(dpy_, False);
    ASSERT_EQ(XkbKeycodeToKeysym(dpy_, 29, 0, 0), static_cast<KeySym>('z')) << "the German keymap did not take";
    // Let the window read the new keymap.
    typed(QString());
  }

  keytest::XvfbServer xvfb_;
  std::optional<testing_support::EnvGuard> display_;
  Display* dpy_ = nullptr;
  std::unique_ptr<platform::ScopedService<KeyInjector>> kb_;
  std::unique_ptr<keytest::ReceiverProcess> receiver_;
};

struct Typed {
  const char16_t* keys;
  const char16_t* tokens;  // joined by "|"
};

const Typed kUsCases[] = {
    {u"Hello", u"H|e|l|l|o"},
    {u"+(abc)", u"A|B|C"},
    {u"^(+a)", u"<Ctrl+Shift+A>"},
    {u"{TAB 3}", u"<Tab>|<Tab>|<Tab>"},
    {u"{}}", u"}"},
    {u"{hello 2}", u"h|e|l|l|o|h|e|l|l|o"},
    {u"a~b", u"a|<Return>|b"},
    {u"%{F4}", u"<Alt+F4>"},
    {u"}!@#${%}{^}&*()_{+}|\"<>?:{{}{~ 2}", u"}|!|@|#|$|%|^|&|*|(|)|_|+|||\"|<|>|?|:|{|~|~"},
    {u"x-=[];',./\\`1", u"x|-|=|[|]|;|'|,|.|/|\\|`|1"},
};

TEST_F(PushKeysX, UsLayoutTable) {
  for (const Typed& c : kUsCases) {
    const QString want = QString::fromUtf16(c.tokens);
    EXPECT_EQ(typed(QString::fromUtf16(c.keys)).join(u'|').toStdString(), want.toStdString())
        << QString::fromUtf16(c.keys).toStdString();
  }
}

// Text from outside is typed as written: no character is key notation.
TEST_F(PushKeysX, TextIsTypedLiterally) {
  core::TypeText(QStringLiteral("a+b^c%d~e{f}(g) \u00f6\nX"));
  EXPECT_TRUE(keytest::heldModifiers(dpy_).isEmpty());
  core::PushKeys(QStringLiteral("{F12}"));
  QStringList tokens;
  ASSERT_TRUE(receiver_->tokensUntil(QStringLiteral("<F12>"), &tokens, 10000));
  EXPECT_EQ(tokens.join(u'|'), QStringLiteral("a|+|b|^|c|%|d|~|e|{|f|}|(|g|)| |\u00f6|<Return>|X"));
}

TEST_F(PushKeysX, CharacterTheLayoutLacksGoesThroughASpareKeycodeThatIsRestored) {
  const int before = keytest::mappedKeycodes(dpy_);
  EXPECT_EQ(typed(QStringLiteral("a\u00f6b\u00d6\u20ac\u00f6")).join(u'|'), QStringLiteral("a|\u00f6|b|\u00d6|\u20ac|\u00f6"));
  keytest::pumpFor(1200);
  EXPECT_EQ(keytest::mappedKeycodes(dpy_), before) << "a borrowed keycode kept its character";
  // Again after the restore: borrowed afresh.
  EXPECT_EQ(typed(QStringLiteral("\u00f6")).join(u'|'), QStringLiteral("\u00f6"));
}

TEST_F(PushKeysX, GermanLayoutTypesTheIntendedCharacters) {
  switchToGerman();
  // z and y sit on each other's keys; "@", "{" and "\" want AltGr; "/" and
  // "(" want Shift on other keys than on US; "#" has a key without Shift.
  EXPECT_EQ(typed(QStringLiteral("Zy@/#(){}}\\\u00f6\u00e4\u00df\u20ac\u00dc")).join(QString()),
            QStringLiteral("Zy@/#()}\\\u00f6\u00e4\u00df\u20ac\u00dc"));
  EXPECT_EQ(typed(QStringLiteral("^(+z)")).join(u'|'), QStringLiteral("<Ctrl+Shift+Z>"));
  EXPECT_EQ(typed(QStringLiteral("+(abc)~")).join(u'|'), QStringLiteral("A|B|C|<Return>"));
}

}  // namespace
