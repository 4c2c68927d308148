#pragma once
// A voice phrase in the character's grammar notation, parsed.
//
//   "[words]"      optional words
//   "(a|b|c)"      one of the alternatives
//   "..."          any further words ("word spotting"); "…" too
//
// The notation is taken leniently where people type it loosely: "][" and
// ")(" without a blank between them, stray blanks inside brackets, and
// punctuation ("?", ",", "!") that is no part of a word. A phrase made only
// of optional parts still needs one of them to be said. A blank phrase is a
// command without a voice (menu only), not an error.
//
// Words are kept lower-case; a word is a run of letters, digits and the
// marks ' - _ and a single "." between two letters or digits ("google.com").
#include <QString>
#include <QStringList>
#include <vector>

namespace agent {

struct PhraseNode {
  enum class Kind { Word, Garbage, Sequence, Optional, Choice };
  Kind kind = Kind::Sequence;
  QString word;                    // Word only
  std::vector<PhraseNode> items;   // Sequence: its items; Optional: one Sequence;
                                   // Choice: one Sequence per alternative
};

class VoicePhrase {
 public:
  // The most parts (words, brackets, bars, "...") a phrase may have: far
  // more than anyone says in one command. A longer text is an error.
  static constexpr int kMaxParts = 1000;

  // Parses text, in time proportional to its length; check ok() and error().
  static VoicePhrase parse(const QString& text);

  bool ok() const { return error_.isEmpty(); }
  // Why the phrase could not be parsed ("" when it could).
  QString error() const { return error_; }
  // True for a blank phrase (nothing to listen for).
  bool isBlank() const { return blank_; }
  const QString& text() const { return text_; }
  const PhraseNode& root() const { return root_; }

  // The distinct words of the phrase, in first-seen order.
  QStringList words() const;

  // The phrase as a JSGF expansion. `garbage` is the expansion that stands
  // for one unknown word (e.g. "<any>" or "(a | b)"); "..." becomes zero or
  // more of it.
  // The expansion never matches the empty utterance.
  QString toJsgf(const QString& garbage) const;

  // The phrase as it is listened for: like root(), but never matching an
  // utterance without a real word. Its size grows with the phrase's length
  // (n·log n for a long run of optional parts).
  PhraseNode listenTree() const;

  // Matches a heard word sequence against the phrase. Words for which
  // isGarbage returns true can only be taken by "...". Returns the number of
  // real words matched (the match's strength), or -1 when it does not match.
  template <class IsGarbage>
  int match(const QStringList& heard, IsGarbage isGarbage) const;

  // The word normalisation used for phrases and for dictionary look-ups.
  static QString normalizeWord(const QString& word);

 private:
  int matchImpl(const QStringList& heard, const std::vector<bool>& garbage) const;

  QString text_;
  QString error_;
  bool blank_ = false;
  PhraseNode root_;
};

template <class IsGarbage>
int VoicePhrase::match(const QStringList& heard, IsGarbage isGarbage) const {
  std::vector<bool> garbage;
  garbage.reserve(heard.size());
  for (const QString& w : heard) garbage.push_back(isGarbage(w));
  return matchImpl(heard, garbage);
}

}  // namespace agent
