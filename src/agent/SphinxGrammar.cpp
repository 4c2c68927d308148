#include "agent/SphinxGrammar.h"

#include <pocketsphinx.h>
#include <sphinxbase/fsg_model.h>
#include <sphinxbase/logmath.h>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

namespace agent {
namespace {

struct Arc {
  int from, to;
  int32_t logp;
  int word;  // -1: an empty transition
};

class Graph {
 public:
  Graph(logmath_t* lmath, const FsgTuning& t, const QStringList& garbage, const QStringList& fillers)
      : lmath_(lmath), t_(t), garbage_(garbage), fillers_(fillers) {
    garbageLogp_ = scaled(t.garbageProb);
    fillerLogp_ = scaled(t.fillerProb);
    innerGarbageLogp_ = scaled(t.innerGarbageProb);
  }

  // Arcs from `from` to `to` for every garbage and filler word.
  void anyWord(int from, int to) {
    for (const QString& g : garbage_) arc(from, to, wordId(g), garbageLogp_);
    for (const QString& f : fillers_) arc(from, to, wordId(f), fillerLogp_);
  }

  int newState() { return states_++; }
  int wordId(const QString& w) {
    auto it = ids_.find(w);
    if (it != ids_.end()) return it->second;
    const int id = int(words_.size());
    words_.push_back(w.toUtf8());
    ids_.emplace(w, id);
    return id;
  }
  void arc(int from, int to, int word, int32_t logp = 0) { arcs_.push_back({from, to, logp, word}); }
  int32_t scaled(double p) const { return int32_t(logmath_log(lmath_, p) * t_.languageWeight); }

  // A "..." inside a phrase: a loop of its own (it must lead on to the rest
  // of that phrase only), of the garbage phones alone. Any speech still
  // passes through it as a run of phones; the filler words are left to the
  // shared loop at the phrases' ends, as each loop costs the decoder a tree
  // over every word leaving it, in every left context: with the fillers
  // about 1 MB a loop (11 MB for the built-in phrases' eleven).
  int garbageLoop(int from) {
    const int loop = newState();
    const int back = newState();
    arc(from, loop, -1);
    for (const QString& g : garbage_) arc(loop, back, wordId(g), innerGarbageLogp_);
    arc(back, loop, -1);
    return loop;
  }

  // The one garbage loop that leads to the end of the utterance only: every
  // "..." that ends a phrase, and the rejection path, share it (one loop per
  // use would cost the decoder a great deal of memory).
  // Builds `n` from state `from` and returns its end state. `atTail`: the
  // end state leads straight to the end of the utterance.
  int build(const PhraseNode& n, int from, bool atTail) {
    switch (n.kind) {
      case PhraseNode::Kind::Word: {
        const int s = newState();
        arc(from, s, wordId(n.word));
        return s;
      }
      case PhraseNode::Kind::Garbage:
        if (atTail && tailLoop_ >= 0) {
          // Either nothing more, or on through the shared loop to the end.
          arc(from, tailLoop_, -1);
          return from;
        }
        return garbageLoop(from);
      case PhraseNode::Kind::Sequence: {
        int cur = from;
        for (size_t i = 0; i < n.items.size(); ++i) cur = build(n.items[i], cur, atTail && i + 1 == n.items.size());
        return cur;
      }
      // Every word leads to a state of its own, so that alternatives and
      // phrases can share the state they start from without one's words
      // running on into another's.
      case PhraseNode::Kind::Optional: {
        const int end = build(n.items.front(), from, atTail);
        if (end != from) arc(from, end, -1);
        return end;
      }
      case PhraseNode::Kind::Choice: {
        const int end = newState();
        for (const PhraseNode& a : n.items) arc(build(a, from, atTail), end, -1);
        return end;
      }
    }
    return from;
  }

  // A phrase of plain words from `from`, sharing the states of the words it
  // begins with another plain phrase (a tree of words): "open mail" and
  // "open music" take one "open" arc. The language is the same as with a
  // path per phrase, the decoder's search far smaller (its tree of
  // pronunciations is built per state, over the words leaving it). Returns
  // the end state. The last word leads straight to `final`: an end state
  // with an empty arc to it would cost the grammar a table of its own for
  // that arc (about 3 KB in the decoder's grammar: 3.8 MB at 1,000
  // commands).
  void plainPath(int from, const QStringList& words, int final) {
    int cur = from;
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
      const int id = wordId(words[i]);
      auto [it, fresh] = next_.try_emplace(std::pair{cur, id}, 0);
      if (fresh) {
        it->second = newState();
        arc(cur, it->second, id);
      }
      cur = it->second;
    }
    const int last = wordId(words.last());
    if (toFinal_.insert(std::pair{cur, last}).second) arc(cur, final, last);
  }

  // The shared loop: `back` --garbage--> ... ; entered by garbage words
  // into `back`, which returns to `loop`; `loop` ends the utterance.
  void makeTailLoop(int final) {
    tailLoop_ = newState();
    tailBack_ = newState();
    arc(tailBack_, tailLoop_, -1);
    anyWord(tailLoop_, tailBack_);
    arc(tailLoop_, final, -1);
  }
  int tailBack() const { return tailBack_; }

  fsg_model_t* finish(int start, int final, const SphinxGrammar::Alternates& alternates) {
    fsg_model_t* fsg = fsg_model_init("commands", lmath_, float32(t_.languageWeight), states_);
    fsg->start_state = start;
    fsg->final_state = final;
    std::vector<int> ids;
    ids.reserve(words_.size());
    for (const QByteArray& w : words_) ids.push_back(fsg_model_word_add(fsg, w.constData()));
    // Each word's further pronunciations, as the decoder's own pass would
    // add them: words of their own, marked as alternates, on the same arcs.
    std::vector<std::vector<int>> alt(words_.size());
    if (alternates) {
      std::vector<int> altIds;
      for (size_t w = 0; w < words_.size(); ++w)
        for (const QString& a : alternates(QString::fromUtf8(words_[w]))) {
          alt[w].push_back(fsg_model_word_add(fsg, a.toUtf8().constData()));
          altIds.push_back(alt[w].back());
        }
      // Set (even when empty): the decoder then leaves the grammar's words alone.
      fsg->altwords = static_cast<bitvec_t*>(bitvec_alloc(fsg->n_word_alloc));
      for (int id : altIds) bitvec_set(fsg->altwords, id);
    }
    for (const Arc& a : arcs_) {
      if (a.word < 0) {
        fsg_model_null_trans_add(fsg, a.from, a.to, a.logp);
        continue;
      }
      fsg_model_trans_add(fsg, a.from, a.to, a.logp, ids[size_t(a.word)]);
      for (int id : alt[size_t(a.word)]) fsg_model_trans_add(fsg, a.from, a.to, a.logp, id);
    }
    glist_free(fsg_model_null_trans_closure(fsg, nullptr));
    return fsg;
  }

 private:
  logmath_t* lmath_;
  FsgTuning t_;
  QStringList garbage_;
  QStringList fillers_;
  int32_t garbageLogp_ = 0;
  int32_t innerGarbageLogp_ = 0;
  int32_t fillerLogp_ = 0;
  int states_ = 0;
  int tailLoop_ = -1;
  int tailBack_ = -1;
  std::vector<Arc> arcs_;
  std::vector<QByteArray> words_;
  std::unordered_map<QString, int> ids_;
  std::map<std::pair<int, int>, int> next_;  // (state, word) → state, of plain phrases
  std::set<std::pair<int, int>> toFinal_;    // (state, word) arcs to the final state, of plain phrases
};

// The words of a phrase made of words only (no optional parts, choices or
// "..."), in order; false for any other phrase.
bool plainWords(const PhraseNode& n, QStringList* out) {
  if (n.kind == PhraseNode::Kind::Word) {
    *out << n.word;
    return true;
  }
  if (n.kind != PhraseNode::Kind::Sequence) return false;
  for (const PhraseNode& item : n.items)
    if (!plainWords(item, out)) return false;
  return true;
}

}  // namespace

fsg_model_s* SphinxGrammar::build(const std::vector<VoicePhrase>& phrases, logmath_s* lmath,
                                  const FsgTuning& tuning, const QStringList& fillers,
                                  const Alternates& alternates) {
  Graph g(lmath, tuning, JsgfGrammar::garbageWords(), fillers);
  const int start = g.newState();
  const int final = g.newState();
  g.makeTailLoop(final);
  for (const VoicePhrase& p : phrases) {
    if (!p.ok() || p.isBlank()) continue;
    const PhraseNode tree = p.listenTree();
    QStringList words;
    if (plainWords(tree, &words) && !words.isEmpty()) {
      g.plainPath(start, words, final);
      continue;
    }
    g.arc(g.build(tree, start, true), final, -1);
  }
  // The rejection path: at least one garbage word, then the shared loop.
  if (tuning.rejectionPath) {
    const int reject = g.newState();
    g.arc(start, reject, -1, g.scaled(tuning.rejectProb));
    g.anyWord(reject, g.tailBack());
  }
  return g.finish(start, final, alternates);
}

}  // namespace agent
