// The key-string notation, checked against the recording keyboard: which
// keys go down and up, in which order.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

#include "core/ErrorTrail.h"
#include "core/KeySender.h"
#include "platform/KeyInjector.h"
#include "platform/Service.h"

namespace {

using platform::KeyInjector;
using platform::RecordingKeyInjector;

// Runs key strings through PushKeys and compares the events that a recording keyboard collected.
// Each test installs its own recorder through a scoped service, so events and held keys do not
// carry over between tests. A table fixes the notation, further tests make the keyboard fail part
// way or exceed the size limits, and a last one feeds random strings. A rule common to nearly all
// of them is that no modifier may still be down when PushKeys ends, whether it returns or throws.
struct Case {
  const char16_t* keys;
  const char* events;  // events joined by "|"
};

// Besides returning the events it checks that nothing is still held, so every row of the table
// tests that as well.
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

// "+", "^" and "%" hold Shift, Ctrl and Alt for the next key or group; with nothing after them, or
// in an unclosed group, a blank is typed before the release. Right after a modifier, another one
// is a plain character: "^+a" sends Ctrl with "+", then a bare "a". Counts round halves to the
// even number, so 2.5 gives 2 and 3.5 gives 4; zero and negative counts send nothing, and one that
// is unreadable or too large sends the key once. An unknown name such as "hello" is typed as a key
// string.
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
  // Asks for slightly less than the full second to allow for timer granularity.
  EXPECT_GE(t.elapsed(), 990);
  t.restart();
  // A negative count must skip the pause, not fall back to one second, and the key after it is
  // still typed.
  EXPECT_EQ(sent(QStringLiteral("{SLEEP -3}a")), QStringLiteral("char a"));
  EXPECT_LT(t.elapsed(), 500);
}

TEST(PushKeys, AnErrorPartWayReleasesEveryHeldModifier) {
  auto kb = std::make_shared<RecordingKeyInjector>();
  // Makes the recorder throw when "x" is typed; the character itself is not recorded.
  kb->failOn = U'x';
  platform::ScopedService<KeyInjector> guard(kb);
  // Ctrl and Alt are held by their groups when typing fails.
  EXPECT_THROW(core::PushKeys(QStringLiteral("^(%(ax))b")), platform::KeyInjectorError);
  EXPECT_FALSE(kb->anyHeld());
  const std::vector<QString> tail(kb->events.end() - 2, kb->events.end());
  // Both releases must come last, but their order is left open.
  EXPECT_TRUE((tail == std::vector<QString>{QStringLiteral("up Ctrl"), QStringLiteral("up Alt")}) ||
              (tail == std::vector<QString>{QStringLiteral("up Alt"), QStringLiteral("up Ctrl")}));
  // The next call starts clean.
  kb->events.clear();
  // The recorder still fails on "x", but this string has none. Exactly one event shows that no
  // release was left over from the failed call.
  core::PushKeys(QStringLiteral("b"));
  EXPECT_EQ(kb->events, std::vector<QString>{QStringLiteral("char b")});
}

TEST(PushKeys, AFailingKeyboardReachesTheCallerAlsoInsideARepeat) {
  struct FailCase {
    const char16_t* keys;
    const char* before;  // what went out before the failure
  };
  // "c" ends each string and must not appear, since the error has to stop everything after it. In
  // "{TAB 2}{x 5}c" both tabs go out, then the first of the five x fails.
  const FailCase cases[] = {
      {u"{axb}c", "char a"},                       // a name typed as a key string
      {u"{TAB 2}{x 5}c", "key 9|key 9"},           // a repeated name
      {u"+{ax 3}c", "down Shift|char a|up Shift"},  // in a group, held Shift let go
      {u"^(a{bx 2})c", "down Ctrl|char a|char b|up Ctrl"},  // a repeat inside a group
  };
  for (const FailCase& c : cases) {
    const QString keys = QString::fromUtf16(c.keys);
    auto kb = std::make_shared<RecordingKeyInjector>();
    kb->failOn = U'x';
    platform::ScopedService<KeyInjector> guard(kb);
    EXPECT_THROW(core::PushKeys(keys), platform::KeyInjectorError) << keys.toStdString();
    EXPECT_EQ(QStringList(kb->events.begin(), kb->events.end()).join(u'|').toStdString(), std::string(c.before))
        << keys.toStdString();
    EXPECT_FALSE(kb->anyHeld()) << keys.toStdString();
  }
}

QString repeated(const QString& part, int times) { return part.repeated(times); }

struct LimitCase {
  // Shown by SCOPED_TRACE when a check of this row fails.
  const char* name;
  QString keys;
  const char* error;  // part of the message; "" when the string is sent
  long long keystrokes;  // key events sent when it is
};

// Strings near and far beyond the limits: those beyond are refused before a
// single key goes out, without deep recursion or great memory.
TEST(PushKeys, KeyStringLimits) {
  // The deepest nesting that is accepted: 32 Shift presses and one character make 33 keystrokes.
  // One level more is refused.
  const QString nested32 = repeated(QStringLiteral("+("), 32) + u'a' + repeated(QStringLiteral(")"), 32);
  const QString nested33 = repeated(QStringLiteral("^("), 33) + u'a' + repeated(QStringLiteral(")"), 33);
  // Three repeats of 32,767 make 98,301 keystrokes and pass, four make 131,068 and are refused.
  // Nested counts multiply: 300 x 300 x 300 is 27 million. The row that types nothing shows why
  // repeats have a limit of their own: 30,000 x 30,000 rounds would take very long without ever
  // reaching the keystroke limit.
  const LimitCase cases[] = {
      {"20,000 unclosed braces", repeated(QStringLiteral("{"), 20000), "more than 32 levels deep", 0},
      {"100,000 unclosed braces", repeated(QStringLiteral("{"), 100000), "more than 32 levels deep", 0},
      {"50,000 unclosed groups", repeated(QStringLiteral("+("), 50000), "more than 32 levels deep", 0},
      {"groups 32 deep", nested32, "", 32 + 1},
      {"groups 33 deep", nested33, "more than 32 levels deep", 0},
      {"names typed as key strings, nested", repeated(QStringLiteral("{a "), 100) + QStringLiteral("1"),
       "more than 32 levels deep", 0},
      {"27 million keystrokes", QStringLiteral("{a {a {a 300 300 300"), "more than 100,000 keystrokes", 0},
      {"three of the largest repeat", repeated(QStringLiteral("{TAB 32767}"), 3), "", 3 * 32767},
      {"four of the largest repeat", repeated(QStringLiteral("{TAB 32767}"), 4), "more than 100,000 keystrokes", 0},
      {"keys, then too many", QStringLiteral("abc") + repeated(QStringLiteral("{ENTER 30000}"), 4),
       "more than 100,000 keystrokes", 0},
      {"repeats that type nothing", QStringLiteral("^{{ 30000} 30000}"), "repeats its parts more than 1,000,000 times",
       0},
      {"a long plain text", repeated(QStringLiteral("ab"), 40000), "", 80000},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto kb = std::make_shared<RecordingKeyInjector>();
    platform::ScopedService<KeyInjector> guard(kb);
    // An empty error text marks a row that must be sent.
    if (*c.error) {
      try {
        core::PushKeys(c.keys);
        ADD_FAILURE() << "sent";
      } catch (const core::TrailError& e) {
        EXPECT_EQ(e.number, 5);
        EXPECT_TRUE(e.description.contains(QString::fromUtf8(c.error))) << e.description.toStdString();
        EXPECT_TRUE(e.description.contains(QStringLiteral("nothing was sent"))) << e.description.toStdString();
      }
      // Holds for the row starting with "abc" too: its first keys are harmless, yet they may not
      // go out before the whole string has been measured.
      EXPECT_TRUE(kb->events.empty());
      EXPECT_EQ(kb->runs, 0);  // the keyboard was not even opened
    } else {
      core::PushKeys(c.keys);
      // Releases are taken off because the limit counts presses. For groups 32 deep there are 65
      // events, less 32 releases, which leaves 33. The cast keeps the subtraction signed.
      EXPECT_EQ(static_cast<long long>(kb->events.size()) - std::count_if(kb->events.begin(), kb->events.end(),
                                                                         [](const QString& e) {
                                                                           return e.startsWith(QStringLiteral("up "));
                                                                         }),
                c.keystrokes);
    }
    EXPECT_FALSE(kb->anyHeld());
  }
}

TEST(PushKeys, AnyKeyStringLeavesNoModifierHeld) {
  // Random strings over the notation's own characters: whatever they say,
  // every press is matched by a release and nothing stays down.
  const QString alphabet = QStringLiteral("+^%~{}()aZ1 TAB3ENTER}}{{((");
  // A fixed seed gives the same strings on every run, so a failure can be repeated.
  QRandomGenerator rng(20261217);
  for (int i = 0; i < 3000; ++i) {
    QString keys;
    // The upper bound is exclusive, so strings have 1 to 23 characters.
    const int n = static_cast<int>(rng.bounded(1, 24));
    for (int j = 0; j < n; ++j) keys += alphabet[static_cast<int>(rng.bounded(static_cast<quint32>(alphabet.size())))];
    keys.replace(QStringLiteral("SLEEP"), QStringLiteral("x"));
    auto kb = std::make_shared<RecordingKeyInjector>();
    platform::ScopedService<KeyInjector> guard(kb);
    // Must not throw either: nothing here catches an error, so a refused string would fail the
    // test.
    core::PushKeys(keys);
    // Counts from the event list itself, as a check independent of the recorder's own anyHeld.
    int held[3] = {0, 0, 0};
    for (const QString& e : kb->events) {
      for (int m = 0; m < 3; ++m) {
        const QString name = RecordingKeyInjector::name(static_cast<KeyInjector::Modifier>(m));
        if (e == QStringLiteral("down ") + name) ++held[m];
        // Set to zero, not decreased, because one release lets the key go however often it was
        // pressed. So a modifier passes when no press follows its last release.
        if (e == QStringLiteral("up ") + name) held[m] = 0;
      }
    }
    EXPECT_FALSE(kb->anyHeld() || held[0] || held[1] || held[2]) << keys.toStdString();
  }
}

}  // namespace
