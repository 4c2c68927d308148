#pragma once
// The command grammar as the decoder's finite-state grammar, built straight
// from the parsed phrases (the same structure the JSGF text of JsgfGrammar
// describes), with the costs of the rejection path and of "..." set on each
// garbage word.
//
// The decoder's own JSGF compiler is not used for it: it links every use of
// a rule to one shared copy (so one phrase's "..." could run on into another
// phrase) and it normalises weights, so that garbage words cannot be made
// dearer than real words.
#include <QStringList>
#include <functional>
#include <vector>

#include "agent/JsgfGrammar.h"
#include "agent/VoicePhrase.h"

struct fsg_model_s;
struct logmath_s;

namespace agent {

struct FsgTuning {
  // Measured with espeak-ng speech against 1,000 commands: dearer garbage
  // lets sentences outside the grammar through, cheaper garbage rejects
  // commands that were said.
  double garbageProb = 0.01;  // probability of each garbage phone
  double rejectProb = 0.03;   // probability of taking the rejection path
  double fillerProb = 0.01;   // probability of each filler word
  // Each phone of a "..." inside a phrase (its loop has the phones alone,
  // without the filler words: cheaper than garbageProb, or a few words
  // said there cost more than the rejection path).
  double innerGarbageProb = 0.1;
  double languageWeight = 6.5;
  bool rejectionPath = true;  // false: the phrases alone, nothing else can be heard
};

class SphinxGrammar {
 public:
  // Builds the grammar of the phrases with ok() and !isBlank() (with none,
  // only the rejection path: everything heard is rejected). Returns a new
  // model; the caller frees it with fsg_model_free.
  // `fillers`: real words the rejection path and "..." take besides the
  // garbage phones (none of them may be a word of a phrase).
  // `alternates`: the decoder's further pronunciations of a word ("read(2)",
  // ...). The grammar then carries them itself, every arc of the word
  // doubled for each; without it the decoder adds them when it takes the
  // grammar, walking the whole grammar once per further pronunciation of
  // any word in it (slow with thousands of commands).
  using Alternates = std::function<QStringList(const QString& word)>;
  static fsg_model_s* build(const std::vector<VoicePhrase>& phrases, logmath_s* lmath,
                            const FsgTuning& tuning, const QStringList& fillers = {},
                            const Alternates& alternates = {});
};

}  // namespace agent
