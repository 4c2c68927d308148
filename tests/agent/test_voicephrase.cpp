// Voice phrases in the character's notation: parsing, the JSGF they become,
// errors for malformed phrases, and matching heard words against them.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <set>

#include "agent/JsgfGrammar.h"
#include "agent/VoicePhrase.h"

using agent::JsgfGrammar;
using agent::VoicePhrase;

namespace {

struct JsgfCase {
  const char* phrase;
  const char* jsgf;  // with "<any>" for one unknown word; "" for a blank phrase
};

// Phrases as the system registers them (quirks included) and the JSGF each
// becomes.
const JsgfCase kJsgf[] = {
    {"[kelmora] help", "[kelmora] help"},
    {"read [selection]", "read [selection]"},
    {"hang up [phone]", "hang up [phone]"},
    // Made only of optional parts: one of them must be said.
    {"[kelmora tutor]", "kelmora tutor"},
    {"[stop] [stop all actions]", "(stop [stop all actions] | stop all actions)"},
    {"[kelmora Options] [options] [voice control panel] [kelmora control panel]",
     "(kelmora options [options] [voice control panel] [kelmora control panel] | options [voice control panel] "
     "[kelmora control panel] | voice control panel [kelmora control panel] | kelmora control panel)"},
    // "][" without a blank, and a stray blank inside the brackets.
    {"[force shutdown][force windows shutdown]", "(force shutdown [force windows shutdown] | force windows shutdown)"},
    {"[Quit Kelmora ] [end Kelmora] [Shut down Kelmora]",
     "(quit kelmora [end kelmora] [shut down kelmora] | end kelmora [shut down kelmora] | shut down kelmora)"},
    // "..." for any further words, also inside brackets and glued to a word.
    {"Advanced Macro Design...", "advanced macro design <any>*"},
    {"Check for update...", "check for update <any>*"},
    {"[left mouse click] [left mouse button...]",
     "(left mouse click [left mouse button <any>*] | left mouse button <any>*)"},
    {"... open mail", "<any>* open mail"},
    {"[a] ... [b]", "(a <any>* [b] | <any>* b)"},
    {"open \u2026", "open <any>*"},
    // Alternatives, ")(" without a blank, nesting.
    {"(call|dail|phone) John Smith", "(call | dail | phone) john smith"},
    {"(mail|send mail to|e mail) John", "(mail | send mail to | e mail) john"},
    {"(a|b)(c|d)", "(a | b) (c | d)"},
    {"[play (music|radio)] now", "[play (music | radio)] now"},
    {"[a|b] c", "[(a | b)] c"},
    {"open|close", "(open | close)"},
    // Words: case, punctuation, stray blanks, dots inside a word.
    {"  What's   UP?  ", "what's up"},
    {"go to google.com.", "go to google.com"},
    {"hello, world!", "hello world"},
    {"[NOT FOUND]", "not found"},
    // Blank phrases: a command without a voice.
    {"", ""},
    {"   ", ""},
    {"?!", ""},
};

TEST(VoicePhrase, BecomesJsgf) {
  for (const JsgfCase& c : kJsgf) {
    SCOPED_TRACE(c.phrase);
    const VoicePhrase p = VoicePhrase::parse(QString::fromUtf8(c.phrase));
    ASSERT_TRUE(p.ok()) << p.error().toStdString();
    EXPECT_EQ(p.isBlank(), QByteArray(c.jsgf).isEmpty());
    EXPECT_EQ(p.toJsgf(QStringLiteral("<any>")).toStdString(), c.jsgf);
  }
}

struct ErrorCase {
  const char* phrase;
  const char* error;  // part of the message
};

const ErrorCase kErrors[] = {
    {"[kelmora help", "\"[\" without \"]\""},
    {"kelmora] help", "\"]\" without \"[\""},
    {"(call|phone john", "\"(\" without \")\""},
    {"call|phone) john", "\")\" without \"(\""},
    {"(call|phone] john", "\"(\" closed by \"]\""},
    {"[call|phone) john", "\"[\" closed by \")\""},
    {"() john", "empty parentheses"},
    {"[] john", "empty brackets"},
    {"(call||phone) john", "empty alternative"},
    {"(|call) john", "empty alternative"},
    {"...", "no words"},
    {"[...] ...", "no words"},
};

TEST(VoicePhrase, MalformedPhrasesSayWhy) {
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(c.phrase);
    const VoicePhrase p = VoicePhrase::parse(QString::fromUtf8(c.phrase));
    EXPECT_FALSE(p.ok());
    EXPECT_TRUE(p.error().contains(QString::fromUtf8(c.error))) << p.error().toStdString();
    EXPECT_TRUE(p.toJsgf(QStringLiteral("<any>")).isEmpty());
  }
}

struct MatchCase {
  const char* phrase;
  const char* heard;  // blank-separated; "%aa" and the like are garbage words
  bool matches;
};

const MatchCase kMatches[] = {
    {"[kelmora] help", "help", true},
    {"[kelmora] help", "kelmora help", true},
    {"[kelmora] help", "kelmora", false},
    {"[kelmora] help", "help kelmora", false},
    {"[stop] [stop all actions]", "stop", true},
    {"[stop] [stop all actions]", "stop all actions", true},
    {"[stop] [stop all actions]", "stop stop all actions", true},
    {"[stop] [stop all actions]", "all actions", false},
    {"Check for update...", "check for update", true},
    {"Check for update...", "check for update %n %aw", true},
    {"Check for update...", "check for", false},
    {"Check for update...", "%aa check for update", false},
    {"... open mail", "%p %l %iy %z open mail", true},
    {"(call|dail|phone) John", "dail john", true},
    {"(call|dail|phone) John", "john", false},
    {"(call|dail|phone) John", "call phone john", false},
    {"[a] ... [b]", "%aa %b", false},  // garbage alone is no command
    {"[a] ... [b]", "%aa b", true},
};

TEST(VoicePhrase, MatchesHeardWords) {
  for (const MatchCase& c : kMatches) {
    SCOPED_TRACE(std::string(c.phrase) + " / " + c.heard);
    const VoicePhrase p = VoicePhrase::parse(QString::fromUtf8(c.phrase));
    ASSERT_TRUE(p.ok());
    const QStringList heard = QString::fromUtf8(c.heard).split(u' ', Qt::SkipEmptyParts);
    EXPECT_EQ(p.match(heard, JsgfGrammar::isGarbageWord) > 0, c.matches);
  }
}

TEST(VoicePhrase, DeepNestingIsRefusedAndLongPhrasesWork) {
  const QString deep = QString(40, u'[') + QStringLiteral("a") + QString(40, u']');
  const VoicePhrase p = VoicePhrase::parse(deep);
  EXPECT_FALSE(p.ok());
  EXPECT_TRUE(p.error().contains(QStringLiteral("nested too deeply")));
  EXPECT_TRUE(VoicePhrase::parse(QStringLiteral("((((((open mail))))))")).ok());

  // Two hundred optional words: one of them is needed, any of them will do.
  QStringList parts, heard;
  for (int i = 0; i < 200; ++i) parts << QStringLiteral("[w%1]").arg(i);
  const VoicePhrase many = VoicePhrase::parse(parts.join(u' '));
  ASSERT_TRUE(many.ok());
  EXPECT_GT(many.match({QStringLiteral("w150")}, JsgfGrammar::isGarbageWord), 0);
  EXPECT_GT(many.match({QStringLiteral("w3"), QStringLiteral("w199")}, JsgfGrammar::isGarbageWord), 0);
  EXPECT_LT(many.match({QStringLiteral("w199"), QStringLiteral("w3")}, JsgfGrammar::isGarbageWord), 0);
}

// Every word sequence a small tree can be heard as, blank-joined; "*" stands
// for the words a "..." takes (it may take none).
std::set<QString> heardAs(const agent::PhraseNode& n) {
  using Kind = agent::PhraseNode::Kind;
  auto join = [](const QString& a, const QString& b) { return a.isEmpty() ? b : b.isEmpty() ? a : a + u' ' + b; };
  switch (n.kind) {
    case Kind::Word: return {n.word};
    case Kind::Garbage: return {QString(), QStringLiteral("*")};
    case Kind::Optional: {
      std::set<QString> out = heardAs(n.items.front());
      out.insert(QString());
      return out;
    }
    case Kind::Choice: {
      std::set<QString> out;
      for (const agent::PhraseNode& a : n.items) out.merge(heardAs(a));
      return out;
    }
    case Kind::Sequence: {
      std::set<QString> out{QString()};
      for (const agent::PhraseNode& item : n.items) {
        const std::set<QString> next = heardAs(item);
        std::set<QString> joined;
        for (const QString& a : out)
          for (const QString& b : next) joined.insert(join(a, b));
        out = std::move(joined);
      }
      return out;
    }
  }
  return {};
}

size_t nodeCount(const agent::PhraseNode& n) {
  size_t c = 1;
  for (const agent::PhraseNode& i : n.items) c += nodeCount(i);
  return c;
}

// The listen form of runs of optional parts, short (spelled out) and long
// (split in halves): exactly the phrase's own sequences that hold a word.
TEST(VoicePhrase, ListenFormIsThePhraseWithAtLeastOneWord) {
  const char* phrases[] = {
      "[a] [b] [c]",
      "[w0] [w1] [w2] [w3] [w4] [w5] [w6] [w7] [w8] [w9] [w10] [w11]",
      "[a] ... [b] [c] ... [d] [e] [f] [g] [h] [i] ...",
      "... [a b] [(c|d)] [e [f]] [g] [h] [i] [j] [k] [l]",
      "[a] [b] [c] [d] [e] [f] [g] [h] [i] [j] [k] open",  // not optional as a whole: as it is
  };
  for (const char* text : phrases) {
    SCOPED_TRACE(text);
    const VoicePhrase p = VoicePhrase::parse(QString::fromUtf8(text));
    ASSERT_TRUE(p.ok()) << p.error().toStdString();
    std::set<QString> want;
    for (const QString& s : heardAs(p.root()))
      if (!s.split(u' ', Qt::SkipEmptyParts).filter(QRegularExpression(QStringLiteral("^[a-z]"))).isEmpty())
        want.insert(s);
    EXPECT_EQ(heardAs(p.listenTree()), want);
  }
}

// A phrase at the length limit: read whole, with the structure it says, and
// a listen form of modest size (its size, not a clock, shows the growth).
TEST(VoicePhrase, LongPhrasesAtTheLimit) {
  using Kind = agent::PhraseNode::Kind;
  const int n = VoicePhrase::kMaxParts / 3;  // "[", word, "]"
  QStringList parts, words;
  for (int i = 0; i < n; ++i) {
    words << QStringLiteral("w%1").arg(i);
    parts << u'[' + words.back() + u']';
  }
  const VoicePhrase optional = VoicePhrase::parse(parts.join(u' '));
  ASSERT_TRUE(optional.ok()) << optional.error().toStdString();
  ASSERT_EQ(optional.root().kind, Kind::Sequence);
  ASSERT_EQ(optional.root().items.size(), size_t(n));
  for (int i = 0; i < n; ++i) {
    const agent::PhraseNode& item = optional.root().items[size_t(i)];
    ASSERT_EQ(item.kind, Kind::Optional);
    ASSERT_EQ(item.items.front().items.size(), 1u);
    EXPECT_EQ(item.items.front().items.front().word, words[i]);
  }
  EXPECT_EQ(optional.words(), words);
  // Spelled out one alternative per item, the listen form would hold about
  // n²/2 items (over 55,000 here); split in halves it stays near n·log n.
  const size_t listenSize = nodeCount(optional.listenTree());
  EXPECT_LT(listenSize, size_t(40 * n)) << listenSize;
  EXPECT_GT(optional.match({QStringLiteral("w150")}, JsgfGrammar::isGarbageWord), 0);
  EXPECT_GT(optional.match({QStringLiteral("w3"), QStringLiteral("w300")}, JsgfGrammar::isGarbageWord), 0);
  EXPECT_LT(optional.match({QStringLiteral("w300"), QStringLiteral("w3")}, JsgfGrammar::isGarbageWord), 0);
  const QString jsgf = optional.toJsgf(QStringLiteral("<any>"));
  EXPECT_LT(jsgf.size(), 40 * parts.join(u' ').size());

  // Plain words up to the limit: the listen form is the phrase itself.
  QStringList plain;
  for (int i = 0; i < VoicePhrase::kMaxParts; ++i) plain << QStringLiteral("w%1").arg(i);
  const VoicePhrase said = VoicePhrase::parse(plain.join(u' '));
  ASSERT_TRUE(said.ok()) << said.error().toStdString();
  EXPECT_EQ(said.root().items.size(), size_t(VoicePhrase::kMaxParts));
  EXPECT_EQ(nodeCount(said.listenTree()), size_t(VoicePhrase::kMaxParts) + 1);

  // One part more, or a flood of brackets: a clear error.
  for (const QString& tooLong : {plain.join(u' ') + QStringLiteral(" one"), QString(100000, u'['),
                                 QStringLiteral("[a] ").repeated(2000)}) {
    const VoicePhrase p = VoicePhrase::parse(tooLong);
    EXPECT_FALSE(p.ok());
    EXPECT_TRUE(p.error().contains(QStringLiteral("too long (more than 1,000 words"))) << p.error().toStdString();
    EXPECT_TRUE(p.words().isEmpty());
  }
}

TEST(VoicePhrase, WordsAreListedOnce) {
  const VoicePhrase p = VoicePhrase::parse(QStringLiteral("[Quit Kelmora ] [end Kelmora] [Shut down Kelmora]"));
  EXPECT_EQ(p.words(), QStringList({"quit", "kelmora", "end", "shut", "down"}));
}

TEST(JsgfGrammar, OneRulePerCommandUnderOnePublicRule) {
  std::vector<VoicePhrase> phrases{VoicePhrase::parse(QStringLiteral("[kelmora] help")),
                                   VoicePhrase::parse(QStringLiteral("")),  // no voice: left out
                                   VoicePhrase::parse(QStringLiteral("check for update..."))};
  const agent::GrammarBuild b = JsgfGrammar::build(phrases);
  const QString g = QString::fromUtf8(b.jsgf);
  EXPECT_TRUE(g.startsWith(QStringLiteral("#JSGF V1.0;\ngrammar kelmori;\n")));
  EXPECT_TRUE(g.contains(QStringLiteral("public <commands> = /1/ <c0> | /1/ <c1> | /")));
  EXPECT_TRUE(g.contains(QStringLiteral("<c0> = [kelmora] help;\n")));
  EXPECT_TRUE(g.contains(QStringLiteral("<c1> = check for update (")));
  EXPECT_TRUE(g.contains(QStringLiteral("<reject> = (")));
  EXPECT_EQ(b.commandOfRule, (std::vector<int>{0, 2}));
  EXPECT_EQ(b.words, QStringList({"kelmora", "help", "check", "for", "update"}));
  EXPECT_FALSE(b.empty);
}

}  // namespace
