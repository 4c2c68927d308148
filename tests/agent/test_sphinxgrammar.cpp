// The decoder grammar carries the further pronunciations of its words
// ("read(2)") itself: the same arcs the decoder's own pass would add, and
// the mark that tells the decoder they are there. Phrases of plain words
// share the words they begin with, and the grammar still takes exactly the
// phrases.
#include <gtest/gtest.h>

#include <QHash>
#include <pocketsphinx.h>
#include <sphinxbase/fsg_model.h>
#include <sphinxbase/logmath.h>
#include <set>
#include <string>
#include <tuple>

#include "agent/SphinxGrammar.h"
#include "agent/VoicePhrase.h"

using namespace agent;

namespace {

using ArcSet = std::set<std::tuple<int, int, int, std::string>>;  // from, to, logp, word ("" for none)

ArcSet arcsOf(fsg_model_t* fsg) {
  ArcSet out;
  for (int s = 0; s < fsg_model_n_state(fsg); ++s)
    for (fsg_arciter_t* it = fsg_model_arcs(fsg, s); it; it = fsg_arciter_next(it)) {
      const fsg_link_t* l = fsg_arciter_get(it);
      const int wid = fsg_link_wid(l);
      out.insert({fsg_link_from_state(l), fsg_link_to_state(l), fsg_link_logs2prob(l),
                  wid < 0 ? std::string() : std::string(fsg_model_word_str(fsg, wid))});
    }
  return out;
}

class SphinxGrammarTest : public ::testing::Test {
 protected:
  void SetUp() override { lmath = logmath_init(1.0001, 0, 0); }
  void TearDown() override { logmath_free(lmath); }

  std::vector<VoicePhrase> phrases(std::initializer_list<const char*> texts) {
    std::vector<VoicePhrase> out;
    for (const char* t : texts) out.push_back(VoicePhrase::parse(QString::fromUtf8(t)));
    return out;
  }

  logmath_t* lmath = nullptr;
};

TEST_F(SphinxGrammarTest, FurtherPronunciationsMatchTheDecodersOwnPass) {
  const auto p = phrases({"read [the] news", "(read|close) mail ...", "[please] read", "the end"});
  const QStringList fillers{QStringLiteral("a"), QStringLiteral("to")};
  const QHash<QString, QStringList> alts{{QStringLiteral("read"), {QStringLiteral("read(2)")}},
                                         {QStringLiteral("the"), {QStringLiteral("the(2)"), QStringLiteral("the(3)")}},
                                         {QStringLiteral("to"), {QStringLiteral("to(2)")}}};
  FsgTuning t;
  fsg_model_t* ours = SphinxGrammar::build(p, lmath, t, fillers, [&](const QString& w) { return alts.value(w); });
  fsg_model_t* theirs = SphinxGrammar::build(p, lmath, t, fillers);
  ASSERT_TRUE(ours && theirs);
  EXPECT_FALSE(fsg_model_has_alt(theirs));
  for (auto it = alts.begin(); it != alts.end(); ++it)
    for (const QString& a : it.value())
      fsg_model_add_alt(theirs, it.key().toUtf8().constData(), a.toUtf8().constData());

  const ArcSet mine = arcsOf(ours);
  EXPECT_EQ(mine, arcsOf(theirs));
  EXPECT_GT(mine.size(), 100u);
  ASSERT_TRUE(fsg_model_has_alt(ours));
  for (const char* w : {"read(2)", "the(2)", "the(3)", "to(2)"}) {
    const int wid = fsg_model_word_id(ours, w);
    ASSERT_GE(wid, 0) << w;
    EXPECT_TRUE(fsg_model_is_alt(ours, wid)) << w;
  }
  EXPECT_FALSE(fsg_model_is_alt(ours, fsg_model_word_id(ours, "read")));
  fsg_model_free(ours);
  fsg_model_free(theirs);
}

TEST_F(SphinxGrammarTest, WithoutFurtherPronunciationsTheDecoderIsLeftNothingToAdd) {
  fsg_model_t* fsg = SphinxGrammar::build(phrases({"open mail"}), lmath, FsgTuning{}, {},
                                          [](const QString&) { return QStringList(); });
  ASSERT_TRUE(fsg);
  EXPECT_TRUE(fsg_model_has_alt(fsg));  // marked, so the decoder does not walk the grammar again
  for (int w = 0; w < fsg_model_n_word(fsg); ++w) EXPECT_FALSE(fsg_model_is_alt(fsg, w)) << fsg_model_word_str(fsg, w);
  fsg_model_free(fsg);
}

// The states reached from `states` through empty transitions.
std::set<int> closure(fsg_model_t* fsg, std::set<int> states) {
  std::vector<int> todo(states.begin(), states.end());
  while (!todo.empty()) {
    const int s = todo.back();
    todo.pop_back();
    for (fsg_arciter_t* it = fsg_model_arcs(fsg, s); it; it = fsg_arciter_next(it)) {
      const fsg_link_t* l = fsg_arciter_get(it);
      if (fsg_link_wid(l) < 0 && states.insert(fsg_link_to_state(l)).second) todo.push_back(fsg_link_to_state(l));
    }
  }
  return states;
}

// Whether the grammar takes exactly these words, start to end.
bool accepts(fsg_model_t* fsg, const QString& sentence) {
  std::set<int> states = closure(fsg, {fsg_model_start_state(fsg)});
  for (const QString& w : sentence.split(u' ', Qt::SkipEmptyParts)) {
    std::set<int> next;
    for (int s : states)
      for (fsg_arciter_t* it = fsg_model_arcs(fsg, s); it; it = fsg_arciter_next(it)) {
        const fsg_link_t* l = fsg_arciter_get(it);
        if (fsg_link_wid(l) >= 0 && w == QString::fromUtf8(fsg_model_word_str(fsg, fsg_link_wid(l))))
          next.insert(fsg_link_to_state(l));
      }
    states = closure(fsg, next);
  }
  return states.count(fsg_model_final_state(fsg)) > 0;
}

TEST_F(SphinxGrammarTest, PlainPhrasesShareTheirFirstWordsAndTakeExactlyThePhrases) {
  fsg_model_t* fsg = SphinxGrammar::build(
      phrases({"open mail", "open music", "open mail now", "close mail", "[please] open the door", "open mail"}),
      lmath, FsgTuning{});
  int open = 0;
  for (const auto& [from, to, logp, word] : arcsOf(fsg))
    if (from == fsg_model_start_state(fsg) && word == "open") ++open;
  EXPECT_EQ(open, 1);  // one for all four plain phrases that begin with it (a path each before)
  const struct {
    const char* said;
    bool taken;
  } cases[] = {{"open mail", true},       {"open music", true},      {"open mail now", true},
               {"close mail", true},      {"please open the door", true}, {"open the door", true},
               {"open", false},           {"mail", false},           {"close music", false},
               {"open mail now now", false}, {"close mail now", false}, {"please open mail", false}};
  for (const auto& c : cases) EXPECT_EQ(accepts(fsg, QString::fromUtf8(c.said)), c.taken) << c.said;
  fsg_model_free(fsg);
}

// A plain phrase ends on its last word's arc into the end state: no state
// of its own with an empty arc (each such state costs the decoder a table of
// about 3 KB, 30 MB at 10,000 commands). The states with empty arcs are the
// rejection path's and the shared loop's, however many phrases there are.
TEST_F(SphinxGrammarTest, PlainPhrasesAddNoStatesWithEmptyArcs) {
  const auto statesWithEmptyArcs = [&](int count) {
    std::vector<VoicePhrase> list;
    for (int i = 0; i < count; ++i)
      list.push_back(VoicePhrase::parse(QStringLiteral("open window number %1").arg(QStringLiteral("w%1").arg(i))));
    list.push_back(VoicePhrase::parse(QStringLiteral("open window")));  // ends where others go on
    fsg_model_t* fsg = SphinxGrammar::build(list, lmath, FsgTuning{});
    std::set<int> from;
    for (const auto& [f, to, logp, word] : arcsOf(fsg))
      if (word.empty()) from.insert(f);
    EXPECT_TRUE(accepts(fsg, QStringLiteral("open window")));
    EXPECT_TRUE(accepts(fsg, QStringLiteral("open window number w%1").arg(count - 1)));
    EXPECT_FALSE(accepts(fsg, QStringLiteral("open window number")));
    fsg_model_free(fsg);
    return from.size();
  };
  EXPECT_EQ(statesWithEmptyArcs(3), statesWithEmptyArcs(60));
}

}  // namespace
