// The key-string notation, checked against the recording keyboard: which
// keys go down and up, in which order.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>

#include "core/modPushKeys.h"
#include "platform/KeyInjector.h"
#include "platform/Service.h"

namespace {

using platform::KeyInjector;
using platform::RecordingKeyInjector;

struct Case {
  const char16_t* keys;
  const char* events;  // events joined by "|"
};

QString sent(const QString& keys) {
  auto kb = std::make_shared<RecordingKeyInjector>();
  platform::ScopedService<KeyInjector> guard(kb);
  core::PushKeys(keys);
  EXPECT_FALSE(kb->anyHeld()) << keys.toStdString();
  return kb->events.empty() ? QString() : QStringList(kb->events.begin(), kb->events.end()).join(u'|');
}

class PushKeysNotation : public ::testing::TestWithParam<Case> {};

TEST_P(PushKeysNotation, SendsTheseEvents) {
  const Case& c = GetParam();
  EXPECT_EQ(sent(QString::fromUtf16(c.keys)).toStdString(), std::string(c.events)) << QString::fromUtf16(c.keys).toStdString();
}

const Case kCases[] = {
    {u"", ""},
    {u"Hello", "down Shift|char h|up Shift|char e|char l|char l|char o"},
    {u"abc+", "char a|char b|char c|down Shift|char  |up Shift"},
    {u"x^", "char x|down Ctrl|char  |up Ctrl"},
    {u"x%", "char x|down Alt|char  |up Alt"},
    {u"{ENTER", "key 13"},
    {u"+(ab", "down Shift|char a|char b|char  |up Shift"},
    {u"+(abc)", "down Shift|char a|char b|char c|up Shift"},
    {u"{}}", "down Shift|type }|up Shift"},
    {u"{TAB}}", "down Shift|type }|up Shift"},
    {u"{TAB 3}", "key 9|key 9|key 9"},
    {u"{TAB 0}", ""},
    {u"{TAB -2}", ""},
    {u"{tab}", "key 9"},
    {u"{TAB x}", "key 9"},
    {u"{TAB 99999}", "key 9"},
    {u"{TAB 2.5}", "key 9|key 9"},
    {u"{TAB 3.5}", "key 9|key 9|key 9|key 9"},
    {u"}", "char }"},
    {u"^A", "down Ctrl|char a|up Ctrl"},
    {u"+a", "down Shift|char a|up Shift"},
    {u"^(+a)", "down Ctrl|down Shift|char a|up Shift|up Ctrl"},
    {u"^+a", "down Ctrl|char +|up Ctrl|char a"},
    {u"^~", "down Ctrl|char ~|up Ctrl"},
    {u"^(a+(bc)d)", "down Ctrl|char a|down Shift|char b|char c|up Shift|char d|up Ctrl"},
    {u"+(Ab)", "down Shift|down Shift|char a|up Shift|char b|up Shift"},
    {u"^{END}", "down Ctrl|key 35|up Ctrl"},
    {u"%{F4}", "down Alt|key 115|up Alt"},
    {u"{F24}{F1}{F25}", "key 135|key 112|down Shift|char f|up Shift|char 2|char 5"},
    {u"a~b", "char a|key 13|char b"},
    {u"{hello 2}", "char h|char e|char l|char l|char o|char h|char e|char l|char l|char o"},
    {u"{%}", "down Shift|type %|up Shift"},
    {u"{+ 3}", "down Shift|type +|up Shift|down Shift|type +|up Shift|down Shift|type +|up Shift"},
    {u"{}", ""},
    {u"{NEWLINE 2}", "key 13|key 10|key 13|key 10"},
    {u"{NUMPAD7}{numpad*}{PRTSC}{BELL}", "key 103|key 106|key 42|key 7"},
    {u"{PGDN}{PAGEUP}{Next}{BS}", "key 34|key 33|key 34|key 8"},
    {u"a:b?", "char a|down Shift|type :|up Shift|char b|down Shift|type ?|up Shift"},
    {u"=-,./;'[]\\`", "char =|char -|char ,|char .|char /|char ;|char '|char [|char ]|char \\|char `"},
    {u"\u00f6\u20ac", "char \u00f6|char \u20ac"},
};

INSTANTIATE_TEST_SUITE_P(Table, PushKeysNotation, ::testing::ValuesIn(kCases));

TEST(PushKeys, SleepPausesWithoutKeys) {
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(sent(QStringLiteral("{SLEEP}")), QString());
  EXPECT_GE(t.elapsed(), 990);
  t.restart();
  EXPECT_EQ(sent(QStringLiteral("{SLEEP -3}a")), QStringLiteral("char a"));
  EXPECT_LT(t.elapsed(), 500);
}

TEST(PushKeys, AnErrorPartWayReleasesEveryHeldModifier) {
  auto kb = std::make_shared<RecordingKeyInjector>();
  kb->failOn = U'x';
  platform::ScopedService<KeyInjector> guard(kb);
  // Ctrl and Alt are held by their groups when typing fails.
  EXPECT_THROW(core::PushKeys(QStringLiteral("^(%(ax))b")), platform::KeyInjectorError);
  EXPECT_FALSE(kb->anyHeld());
  const std::vector<QString> tail(kb->events.end() - 2, kb->events.end());
  EXPECT_TRUE((tail == std::vector<QString>{QStringLiteral("up Ctrl"), QStringLiteral("up Alt")}) ||
              (tail == std::vector<QString>{QStringLiteral("up Alt"), QStringLiteral("up Ctrl")}));
  // The next call starts clean.
  kb->events.clear();
  core::PushKeys(QStringLiteral("b"));
  EXPECT_EQ(kb->events, std::vector<QString>{QStringLiteral("char b")});
}

TEST(PushKeys, AFailureInsideANamedKeyIsSwallowed) {
  auto kb = std::make_shared<RecordingKeyInjector>();
  kb->failOn = U'x';
  platform::ScopedService<KeyInjector> guard(kb);
  core::PushKeys(QStringLiteral("{axb}c"));
  const std::vector<QString> want{QStringLiteral("char a"), QStringLiteral("char c")};
  EXPECT_EQ(kb->events, want);
  EXPECT_FALSE(kb->anyHeld());
}

TEST(PushKeys, AnyKeyStringLeavesNoModifierHeld) {
  // Random strings over the notation's own characters: whatever they say,
  // every press is matched by a release and nothing stays down.
  const QString alphabet = QStringLiteral("+^%~{}()aZ1 TAB3ENTER}}{{((");
  QRandomGenerator rng(20261217);
  for (int i = 0; i < 3000; ++i) {
    QString keys;
    const int n = static_cast<int>(rng.bounded(1, 24));
    for (int j = 0; j < n; ++j) keys += alphabet[static_cast<int>(rng.bounded(static_cast<quint32>(alphabet.size())))];
    keys.replace(QStringLiteral("SLEEP"), QStringLiteral("x"));
    auto kb = std::make_shared<RecordingKeyInjector>();
    platform::ScopedService<KeyInjector> guard(kb);
    core::PushKeys(keys);
    int held[3] = {0, 0, 0};
    for (const QString& e : kb->events) {
      for (int m = 0; m < 3; ++m) {
        const QString name = RecordingKeyInjector::name(static_cast<KeyInjector::Modifier>(m));
        if (e == QStringLiteral("down ") + name) ++held[m];
        if (e == QStringLiteral("up ") + name) held[m] = 0;
      }
    }
    EXPECT_FALSE(kb->anyHeld() || held[0] || held[1] || held[2]) << keys.toStdString();
  }
}

}  // namespace
