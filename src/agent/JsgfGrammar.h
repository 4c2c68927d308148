#pragma once
// The command grammar: every registered voice phrase as one rule of a JSGF
// grammar, all of them alternatives of the one public rule <commands>.
//
// Beside the commands stands a rejection path, <reject>: a loop over one
// "garbage word" per phone of the model. Speech that fits no command is
// taken by that loop more cheaply than by any command, and the recogniser
// then reports that nothing matched. The same phone words stand for "..."
// (any further words) inside a phrase. Garbage words are named "%" + phone
// ("%aa"); no word of a phrase can start with "%".
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "agent/VoicePhrase.h"

namespace agent {

struct GrammarTuning {
  // Weight of the rejection path against one command (JSGF weights).
  double rejectWeight = 1.0;
  // Cost of one garbage phone inside "..." or the rejection loop (a JSGF
  // weight: the smaller, the dearer).
  double garbageWeight = 0.05;
};

struct GrammarBuild {
  QByteArray jsgf;
  QStringList words;               // the distinct words of all phrases
  std::vector<int> commandOfRule;  // rule <cN> → index of its phrase in the input
  bool empty = true;               // no phrase to listen for
};

class JsgfGrammar {
 public:
  static QStringList garbageWords();
  // Common English words that the rejection path and "..." also take, so
  // that everyday talk is not forced onto the nearest command. Words of the
  // grammar itself are left out of it when a grammar is built.
  static QStringList fillerWords();
  // The phones of a garbage word ("%aa" → "AA").
  static QString garbagePhones(const QString& word);
  static bool isGarbageWord(const QString& word) { return word.startsWith(u'%'); }

  // Builds the grammar from parsed phrases; blank or unparsed phrases are
  // left out (the caller reports unparsed ones).
  static GrammarBuild build(const std::vector<VoicePhrase>& phrases, const GrammarTuning& tuning = {});
};

}  // namespace agent
