/*
 * Turns the text of a voice phrase into a tree, writes that tree as a JSGF expansion and matches
 * heard words against it. The text is first cut into tokens, from which a recursive descent parser
 * builds the nodes. A phrase that could be satisfied without a real word is rewritten for
 * listening so that at least one must be said, while matching uses the tree as parsed and rejects
 * a result without real words. The queries rely on the error and blank state set by parsing, and
 * give an empty result or -1 when there is nothing usable.
 */
#include "agent/VoicePhrase.h"

#include <QLocale>
#include <QSet>
#include <iterator>
#include <map>

namespace agent {
namespace {

enum class Tok { Word, Garbage, Open, Close, OpenParen, CloseParen, Bar };

struct Token {
  Tok kind;
  QString word;
};

// The dot is absent here because whether it belongs to a word depends on its neighbours, which
// tokenize() looks at.
bool isWordChar(QChar c) {
  return c.isLetterOrNumber() || c == u'\'' || c == u'-' || c == u'_' || c == QChar(0x2019);
}

// Tokens of the text; stops with tooLong set once there are more than
// VoicePhrase::kMaxParts of them.
std::vector<Token> tokenize(const QString& text, bool& tooLong) {
  std::vector<Token> out;
  tooLong = false;
  QString word;
  // Ends the word being gathered. Normalising may leave nothing of it, as with a lone "-", and
  // then no token is made.
  auto flush = [&] {
    const QString w = VoicePhrase::normalizeWord(word);
    if (!w.isEmpty()) out.push_back({Tok::Word, w});
    word.clear();
  };
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    // Tested at each character so that a huge text is given up early. Exactly kMaxParts tokens
    // still pass.
    if (out.size() > size_t(VoicePhrase::kMaxParts)) {
      tooLong = true;
      return out;
    }
    const QChar c = text[i];
    if (c == u'.') {
      // Three or more dots in a row make one "...", however many there are. One or two only end
      // the word, unless a single dot is inside it as in "google.com".
      qsizetype run = 1;
      while (i + run < n && text[i + run] == u'.') ++run;
      if (run >= 3) {
        flush();
        out.push_back({Tok::Garbage, {}});
        // The loop's own ++i steps over the last dot of the run.
        i += run - 1;
        continue;
      }
      // A dot between two letters or digits belongs to the word.
      const bool inside = run == 1 && !word.isEmpty() && word.back().isLetterOrNumber() &&
                          i + 1 < n && text[i + 1].isLetterOrNumber();
      if (inside) {
        word += c;
      } else {
        flush();
        i += run - 1;
      }
      continue;
    }
    if (c == QChar(0x2026)) {  // the ellipsis as one character
      flush();
      out.push_back({Tok::Garbage, {}});
      continue;
    }
    if (isWordChar(c)) {
      word += c;
      continue;
    }
    flush();
    switch (c.unicode()) {
      case '[': out.push_back({Tok::Open, {}}); break;
      case ']': out.push_back({Tok::Close, {}}); break;
      case '(': out.push_back({Tok::OpenParen, {}}); break;
      case ')': out.push_back({Tok::CloseParen, {}}); break;
      case '|': out.push_back({Tok::Bar, {}}); break;
      default: break;  // blanks and punctuation separate words
    }
  }
  flush();
  // The last flush may have added the one token too many, after the test in the loop.
  tooLong = out.size() > size_t(VoicePhrase::kMaxParts);
  return out;
}

// alternatives() reads sequences separated by "|", and sequence() calls it again for what is
// inside brackets. Both move the shared pos_ forward and never back. The token vector is held by
// reference and must outlive the parser.
class Parser {
 public:
  explicit Parser(const std::vector<Token>& toks) : toks_(toks) {}

  bool parse(PhraseNode& root, QString& error) {
    std::vector<PhraseNode> alts;
    if (!alternatives(alts, error)) return false;
    // alternatives() succeeds only at the end of the tokens or in front of a closing mark, so a
    // token left over here is a closer that nobody opened.
    if (pos_ < toks_.size()) {
      error = toks_[pos_].kind == Tok::Close ? QStringLiteral("\"]\" without \"[\"")
                                             : QStringLiteral("\")\" without \"(\"");
      return false;
    }
    if (alts.size() == 1) {
      root = std::move(alts.front());
    } else {
      // Several alternatives at the top are wrapped, so that the root is a Sequence in either
      // case.
      root = PhraseNode{};
      PhraseNode choice{PhraseNode::Kind::Choice, {}, std::move(alts)};
      root.items.push_back(std::move(choice));
    }
    return true;
  }

 private:
  bool alternatives(std::vector<PhraseNode>& alts, QString& error) {
    for (;;) {
      PhraseNode seq;
      if (!sequence(seq, error)) return false;
      alts.push_back(std::move(seq));
      if (pos_ < toks_.size() && toks_[pos_].kind == Tok::Bar) {
        ++pos_;
        continue;
      }
      break;
    }
    // A single empty sequence is let through, since only the caller knows whether it means empty
    // brackets. Beside a "|" it is an error, as in "(a|)".
    if (alts.size() > 1) {
      for (const PhraseNode& a : alts)
        if (a.items.empty()) {
          error = QStringLiteral("an empty alternative beside \"|\"");
          return false;
        }
    }
    return true;
  }

  // Reads items up to a "|", a closer or the end. The stopping token is not consumed:
  // alternatives() takes the bar, the bracket case below takes the closer.
  bool sequence(PhraseNode& seq, QString& error) {
    seq = PhraseNode{};
    while (pos_ < toks_.size()) {
      const Token& t = toks_[pos_];
      switch (t.kind) {
        case Tok::Word:
          seq.items.push_back(PhraseNode{PhraseNode::Kind::Word, t.word, {}});
          ++pos_;
          break;
        case Tok::Garbage:
          // "... ..." is the same as "...".
          if (seq.items.empty() || seq.items.back().kind != PhraseNode::Kind::Garbage)
            seq.items.push_back(PhraseNode{PhraseNode::Kind::Garbage, {}, {}});
          ++pos_;
          break;
        case Tok::Open:
        case Tok::OpenParen: {
          const bool optional = t.kind == Tok::Open;
          // The count goes down again only when a bracket closes properly. An error path leaves it
          // raised, which does not matter because the whole parse ends there. The 33rd open
          // bracket is refused.
          if (++depth_ > kMaxDepth) {
            error = QStringLiteral("brackets nested too deeply");
            return false;
          }
          ++pos_;
          std::vector<PhraseNode> alts;
          if (!alternatives(alts, error)) return false;
          const Tok closer = optional ? Tok::Close : Tok::CloseParen;
          if (pos_ >= toks_.size()) {
            error = optional ? QStringLiteral("\"[\" without \"]\"") : QStringLiteral("\"(\" without \")\"");
            return false;
          }
          // Bars have been consumed by alternatives(), so a wrong token here can only be the other
          // kind of closer.
          if (toks_[pos_].kind != closer) {
            error = optional ? QStringLiteral("\"[\" closed by \")\"") : QStringLiteral("\"(\" closed by \"]\"");
            return false;
          }
          ++pos_;
          --depth_;
          if (alts.size() == 1 && alts.front().items.empty()) {
            error = optional ? QStringLiteral("empty brackets \"[]\"") : QStringLiteral("empty parentheses \"()\"");
            return false;
          }
          PhraseNode inner;
          if (alts.size() == 1) {
            inner = std::move(alts.front());
          } else {
            inner.items.push_back(PhraseNode{PhraseNode::Kind::Choice, {}, std::move(alts)});
          }
          // Square brackets become an Optional around one Sequence. Parentheses leave no node of
          // their own: "(open)" becomes the Word, "(a|b)" the Choice and "(a b)" a nested
          // Sequence.
          if (optional) {
            PhraseNode opt{PhraseNode::Kind::Optional, {}, {}};
            opt.items.push_back(std::move(inner));
            seq.items.push_back(std::move(opt));
          } else if (inner.items.size() == 1) {
            seq.items.push_back(std::move(inner.items.front()));
          } else {
            seq.items.push_back(std::move(inner));
          }
          break;
        }
        case Tok::Bar:
        case Tok::Close:
        case Tok::CloseParen:
          return true;
      }
    }
    return true;
  }

  // Deeper nesting than any phrase needs is refused rather than recursed
  // into without end.
  static constexpr int kMaxDepth = 32;
  const std::vector<Token>& toks_;
  size_t pos_ = 0;
  int depth_ = 0;
};

// Can the node match the empty word sequence?
bool nullable(const PhraseNode& n) {
  switch (n.kind) {
    case PhraseNode::Kind::Word: return false;
    case PhraseNode::Kind::Garbage:
    case PhraseNode::Kind::Optional: return true;
    case PhraseNode::Kind::Sequence:
      for (const PhraseNode& i : n.items)
        if (!nullable(i)) return false;
      return true;
    case PhraseNode::Kind::Choice:
      for (const PhraseNode& i : n.items)
        if (nullable(i)) return true;
      return false;
  }
  return false;
}

// Does the node contain a word that can be said?
bool hasWord(const PhraseNode& n) {
  if (n.kind == PhraseNode::Kind::Word) return true;
  for (const PhraseNode& i : n.items)
    if (hasWord(i)) return true;
  return false;
}

QString emitNode(const PhraseNode& n, const QString& garbage);

QString emitSequence(const std::vector<PhraseNode>& items, size_t from, const QString& garbage) {
  QStringList parts;
  for (size_t i = from; i < items.size(); ++i) parts << emitNode(items[i], garbage);
  return parts.join(u' ');
}

QString quoted(const QString& word) { return word; }

// For "open [the] (door|gate) ..." and the garbage "<any>" this gives "open [the] (door | gate)
// <any>*". The star is simply appended, so the garbage text must be a single unit, such as a rule
// name or a group in parentheses.
QString emitNode(const PhraseNode& n, const QString& garbage) {
  switch (n.kind) {
    case PhraseNode::Kind::Word: return quoted(n.word);
    case PhraseNode::Kind::Garbage: return garbage + u'*';
    case PhraseNode::Kind::Optional: return u'[' + emitNode(n.items.front(), garbage) + u']';
    // A sequence needs no parentheses: it binds tighter than "|", and
    // brackets and parentheses already group it.
    case PhraseNode::Kind::Sequence: return emitSequence(n.items, 0, garbage);
    case PhraseNode::Kind::Choice: {
      QStringList alts;
      for (const PhraseNode& a : n.items) alts << emitNode(a, garbage);
      return u'(' + alts.join(QStringLiteral(" | ")) + u')';
    }
  }
  return {};
}

PhraseNode seqOf(std::vector<PhraseNode> items) {
  if (items.size() == 1 && items.front().kind == PhraseNode::Kind::Sequence) return std::move(items.front());
  return PhraseNode{PhraseNode::Kind::Sequence, {}, std::move(items)};
}

// A single alternative is returned bare, without a Choice. Otherwise each one is wrapped by
// seqOf(), because a Choice holds one Sequence per alternative.
PhraseNode choiceOf(std::vector<PhraseNode> alts) {
  if (alts.size() == 1) return std::move(alts.front());
  std::vector<PhraseNode> wrapped;
  for (PhraseNode& a : alts) wrapped.push_back(seqOf({std::move(a)}));
  return PhraseNode{PhraseNode::Kind::Choice, {}, std::move(wrapped)};
}

PhraseNode nonEmpty(const PhraseNode& n);

// Runs of at most this many items are spelled out one alternative per item
// (short, as people read them); longer runs are split in halves, so that the
// listen form of a long run grows with n·log n instead of n².
constexpr size_t kSpelledOutRun = 8;

// The alternatives of items [from, to) of a sequence whose items can all be
// left out, restricted to matches that hold at least one real word; each
// alternative a list of items. Items said as nothing keep only their "..."
// (which may still take words there).
std::vector<std::vector<PhraseNode>> nonEmptyRun(const std::vector<PhraseNode>& items, size_t from, size_t to) {
  std::vector<std::vector<PhraseNode>> alts;
  if (to - from == 1) {
    if (hasWord(items[from])) alts.push_back({nonEmpty(items[from])});
    return alts;
  }
  const bool spelledOut = to - from <= kSpelledOutRun;
  // A short run splits off its first item, a long one is halved: nine items become four and five.
  const size_t mid = spelledOut ? from + 1 : from + (to - from) / 2;
  // Something said in the first part, the second part as it is.
  std::vector<std::vector<PhraseNode>> left = nonEmptyRun(items, from, mid);
  if (!left.empty()) {
    std::vector<PhraseNode> alt;
    if (left.size() == 1) {
      alt = std::move(left.front());
    } else {
      // Several alternatives of the first half are folded into one Choice, so that the items after
      // it are written once and not once per alternative. This keeps the result for a long run
      // small.
      std::vector<PhraseNode> choices;
      for (std::vector<PhraseNode>& a : left) choices.push_back(seqOf(std::move(a)));
      alt.push_back(choiceOf(std::move(choices)));
    }
    for (size_t j = mid; j < to; ++j) alt.push_back(items[j]);
    alts.push_back(std::move(alt));
  }
  // Nothing said in the first part, something in the second.
  std::vector<PhraseNode> before;
  for (size_t j = from; j < mid; ++j)
    if (items[j].kind == PhraseNode::Kind::Garbage) before.push_back(items[j]);
  std::vector<std::vector<PhraseNode>> right = nonEmptyRun(items, mid, to);
  if (right.empty()) return alts;
  // With nothing to put in front, or in a short run, the alternatives of the second part are
  // handed up one by one, each with its own copy of the "..." items. In a long run those items
  // stand once before a single Choice.
  if (before.empty() || spelledOut) {
    for (std::vector<PhraseNode>& a : right) {
      std::vector<PhraseNode> alt = before;
      alt.insert(alt.end(), std::make_move_iterator(a.begin()), std::make_move_iterator(a.end()));
      alts.push_back(std::move(alt));
    }
  } else {
    std::vector<PhraseNode> choices;
    for (std::vector<PhraseNode>& a : right) choices.push_back(seqOf(std::move(a)));
    before.push_back(choiceOf(std::move(choices)));
    alts.push_back(std::move(before));
  }
  return alts;
}

// The node restricted to matches that hold at least one real word.
PhraseNode nonEmpty(const PhraseNode& n) {
  if (!nullable(n)) return n;
  switch (n.kind) {
    case PhraseNode::Kind::Optional: return nonEmpty(n.items.front());
    case PhraseNode::Kind::Choice: {
      std::vector<PhraseNode> alts;
      // An alternative made only of "..." can never supply a real word and is left out.
      for (const PhraseNode& a : n.items)
        if (hasWord(a)) alts.push_back(nonEmpty(a));
      return choiceOf(std::move(alts));
    }
    case PhraseNode::Kind::Sequence: {
      // Every item may be left out: one of them is the first one said.
      std::vector<PhraseNode> alts;
      if (!n.items.empty())
        for (std::vector<PhraseNode>& a : nonEmptyRun(n.items, 0, n.items.size())) alts.push_back(seqOf(std::move(a)));
      return choiceOf(std::move(alts));
    }
    default: return n;
  }
}

void collectWords(const PhraseNode& n, QStringList& out, QSet<QString>& seen) {
  if (n.kind == PhraseNode::Kind::Word && !seen.contains(n.word)) {
    seen.insert(n.word);
    out << n.word;
  }
  for (const PhraseNode& i : n.items) collectWords(i, out, seen);
}

// End positions reachable from `pos`, each with the best count of real words.
using Ends = std::map<int, int>;

void addEnd(Ends& ends, int end, int score) {
  auto it = ends.find(end);
  if (it == ends.end() || it->second < score) ends[end] = score;
}

// Follows every way through the node at once. For "open ... door" and the heard words open, x,
// door, with x as garbage, the ends are {1:1} after "open", {1:1, 2:1} after "..." and {3:2} after
// "door", so the match has strength 2.
Ends matchNode(const PhraseNode& n, const QStringList& heard, const std::vector<bool>& garbage, int pos) {
  Ends out;
  const int size = int(heard.size());
  switch (n.kind) {
    case PhraseNode::Kind::Word:
      // A heard word marked as garbage is refused here even if its text equals the phrase's word.
      if (pos < size && !garbage[size_t(pos)] && heard[pos] == n.word) out[pos + 1] = 1;
      break;
    case PhraseNode::Kind::Garbage: {
      // "..." may take nothing, or any number of garbage words up to the first real one; each
      // stopping place is kept, as the next item decides which one fits.
      out[pos] = 0;
      for (int e = pos; e < size && garbage[size_t(e)]; ++e) out[e + 1] = 0;
      break;
    }
    case PhraseNode::Kind::Optional: {
      out[pos] = 0;
      for (auto [e, s] : matchNode(n.items.front(), heard, garbage, pos)) addEnd(out, e, s);
      break;
    }
    case PhraseNode::Kind::Choice:
      for (const PhraseNode& a : n.items)
        for (auto [e, s] : matchNode(a, heard, garbage, pos)) addEnd(out, e, s);
      break;
    case PhraseNode::Kind::Sequence: {
      Ends cur{{pos, 0}};
      for (const PhraseNode& item : n.items) {
        Ends next;
        for (auto [p, s] : cur)
          for (auto [e, s2] : matchNode(item, heard, garbage, p)) addEnd(next, e, s + s2);
        cur = std::move(next);
        // No way leads through the items so far, so the empty result stands for no match.
        if (cur.empty()) break;
      }
      out = std::move(cur);
      break;
    }
  }
  return out;
}

}  // namespace

// The curly apostrophe is replaced before trimming because edge() knows only the straight one.
// Marks inside a word stay: "-Don’t-" becomes "don't". A word made only of marks becomes empty.
QString VoicePhrase::normalizeWord(const QString& word) {
  QString w = word.toLower();
  w.replace(QChar(0x2019), u'\'');
  auto edge = [](QChar c) { return c == u'\'' || c == u'-' || c == u'_' || c == u'.'; };
  int b = 0, e = int(w.size());
  while (b < e && edge(w[b])) ++b;
  while (e > b && edge(w[e - 1])) --e;
  return w.mid(b, e - b);
}

VoicePhrase VoicePhrase::parse(const QString& text) {
  VoicePhrase p;
  p.text_ = text;
  bool tooLong = false;
  const std::vector<Token> toks = tokenize(text, tooLong);
  if (tooLong) {
    p.error_ = QStringLiteral("the phrase is too long (more than %1 words, brackets, bars and \"...\")")
                   .arg(QLocale(QLocale::English).toString(kMaxParts));
    return p;
  }
  // Text with punctuation only, such as "?!", also yields no tokens and so counts as blank, not as
  // an error.
  if (toks.empty()) {
    p.blank_ = true;
    return p;
  }
  Parser parser(toks);
  if (!parser.parse(p.root_, p.error_)) {
    // ok() looks at nothing but error_, so a failed parse must leave some text there.
    if (p.error_.isEmpty()) p.error_ = QStringLiteral("the phrase cannot be read");
    return p;
  }
  // Refuses phrases such as "...". The tree stays filled in, so code using root_ has to ask ok()
  // first. listenTree() relies on this test to have a word to work with.
  if (!hasWord(p.root_)) p.error_ = QStringLiteral("the phrase has no words to listen for");
  return p;
}

QStringList VoicePhrase::words() const {
  QStringList out;
  QSet<QString> seen;
  if (ok() && !blank_) collectWords(root_, out, seen);
  return out;
}

PhraseNode VoicePhrase::listenTree() const {
  if (!ok() || blank_) return {};
  return nonEmpty(root_);
}

QString VoicePhrase::toJsgf(const QString& garbage) const {
  if (!ok() || blank_) return {};
  return emitNode(listenTree(), garbage);
}

// The whole utterance must be used up, so only the end position equal to its length counts. The
// tree as parsed may match without a real word, for example "[open] ..." against garbage alone;
// its score of 0 is turned into -1 here.
int VoicePhrase::matchImpl(const QStringList& heard, const std::vector<bool>& garbage) const {
  if (!ok() || blank_ || heard.isEmpty()) return -1;
  const Ends ends = matchNode(root_, heard, garbage, 0);
  auto it = ends.find(int(heard.size()));
  if (it == ends.end() || it->second <= 0) return -1;
  return it->second;
}

}  // namespace agent
