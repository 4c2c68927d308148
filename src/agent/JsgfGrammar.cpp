/*
 * Turns parsed voice phrases into the text of a JSGF grammar, together with the word list and the
 * table that leads from a rule number back to its phrase. build() first composes one weighted
 * choice over the garbage words, then reuses that text both inside the phrases' rules and in the
 * rejection loop. garbageWords() and garbagePhones() are inverse mappings between phone names and
 * grammar words, so they must change together.
 */
#include "agent/JsgfGrammar.h"

#include "agent/SphinxEngine.h"

#include <QSet>

namespace agent {

QStringList JsgfGrammar::garbageWords() {
  QStringList out;
  // Silence is no speech sound and gets no garbage word; a phone such as AA becomes "%aa".
  for (const QString& p : SphinxEngine::modelPhones())
    if (p != u"SIL") out << u'%' + p.toLower();
  return out;
}

QStringList JsgfGrammar::fillerWords() {
  // Each piece but the last ends in a blank, which keeps words apart where the literals join.
  static const QStringList words = QStringLiteral(
      "the be to of and a in that have i it for not on with he as you do at this but his by from "
      "they we say her she or an will my one all would there their what so up out if about who get "
      "which go me when make can like time no just him know take people into year your good some "
      "could them see other than then now look only come its over think also back after use two how "
      "our work first well way even new want because any these give day most us is are was were "
      "been has had did does said am very much more many here where why yes thank thanks please "
      "sorry hello hi okay really little big long great old right left still own last never always "
      "every something nothing anything someone everyone thing things today tomorrow yesterday "
      "morning evening night week name home house car dog cat food water coffee tea red blue white "
      "black tell told ask asked let going gone went got made came done doing being having friend "
      "friends mother father family children child man woman men women life world money school book "
      "story better best bad nice happy sad love hate need feel felt try tried")
      .split(u' ', Qt::SkipEmptyParts);
  return words;
}

QString JsgfGrammar::garbagePhones(const QString& word) { return word.mid(1).toUpper(); }

GrammarBuild JsgfGrammar::build(const std::vector<VoicePhrase>& phrases, const GrammarTuning& tuning) {
  GrammarBuild b;
  QByteArray rules;
  QStringList alternatives;
  // Written out at every use: pocketsphinx links every reference of a rule
  // to one shared copy, which would let one phrase's "..." run on into
  // another phrase.
  QStringList weighted;
  // With the default weight an entry reads "/0.05/ %aa".
  for (const QString& w : garbageWords()) weighted << QStringLiteral("/%1/ %2").arg(tuning.garbageWeight).arg(w);
  const QString any = u'(' + weighted.join(QStringLiteral(" | ")) + u')';
  QSet<QString> seen;
  for (size_t i = 0; i < phrases.size(); ++i) {
    const VoicePhrase& p = phrases[i];
    if (!p.ok() || p.isBlank()) continue;
    // Rules are numbered by phrases kept, not by input position, so the size is read before the
    // push. If the second of three phrases is blank, the rules are <c0> and <c1>, and
    // commandOfRule holds 0 and 2.
    const QString rule = QStringLiteral("<c%1>").arg(b.commandOfRule.size());
    b.commandOfRule.push_back(int(i));
    rules += (rule + QStringLiteral(" = ") + p.toJsgf(any) + QStringLiteral(";\n")).toUtf8();
    alternatives << QStringLiteral("/1/ ") + rule;
    // A word shared by several phrases is listed once, at its first appearance.
    for (const QString& w : p.words())
      if (!seen.contains(w)) {
        seen.insert(w);
        b.words << w;
      }
  }
  b.empty = b.commandOfRule.empty();
  QByteArray g = "#JSGF V1.0;\ngrammar kelmori;\n";
  // Added even when no phrase was kept, so <commands> always has an alternative and the grammar
  // stays well formed; callers learn of that case from b.empty.
  alternatives << QStringLiteral("/%1/ <reject>").arg(tuning.rejectWeight);
  g += (QStringLiteral("public <commands> = ") + alternatives.join(QStringLiteral(" | ")) + QStringLiteral(";\n"))
           .toUtf8();
  g += rules;
  // The plus demands at least one garbage word, so <reject> cannot match on nothing.
  g += ("<reject> = " + any + "+;\n").toUtf8();
  b.jsgf = g;
  return b;
}

}  // namespace agent
