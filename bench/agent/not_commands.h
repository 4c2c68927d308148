/*
 * Builds fixed test material for the recognition benchmark: sentences that should not fire a
 * command, and commands paired with words a user would say. The first kind comes from crossing
 * sentence templates with nouns, where a shared helper appends to one list and leaves out repeats,
 * near misses before ordinary sentences. The second kind is written out in full. A flag picks the
 * tune or the measure wording in both. Nothing is random, so the same arguments give the same
 * sentences in the same order, and results from different runs can be compared.
 */
#pragma once
// Sentences that are not commands, for the recognition benchmark: everyday
// sentences and near misses of the built-in phrases (a word or two of a
// power, exit or dictation phrase inside a longer sentence). Two sets that
// share no sentence: "tune" to choose settings on, "measure" to report.
#include <QString>
#include <QStringList>
#include <vector>

namespace bench_material {

// Filled by position as {text, nearMiss}, so a new field belongs at the end, with a default.
struct Sentence {
  QString text;
  // Comes from the argument of the fill call that made the sentence; the text itself is not
  // examined.
  bool nearMiss = false;
};

// Every template with every noun, in turn, until `count` sentences.
inline void fill(std::vector<Sentence>& out, const QStringList& templates, const QStringList& nouns, int count,
                 bool nearMiss) {
  // Counts only the sentences added by this call, not what the list already held, so two calls on
  // one list each get their own quota.
  int made = 0;
  // The second bound is the number of template and noun pairs, so a count above it gives a shorter
  // result instead of looping forever. With an empty list the product is 0 and the body, with its
  // modulo by size, is not entered.
  for (int round = 0; made < count && round < nouns.size() * templates.size(); ++round) {
    const QString& t = templates[round % templates.size()];
    // The template changes every round and the noun only after a full pass over the templates.
    // With 12 templates, rounds 0 to 11 use the first noun and round 12 starts again at template 0
    // with the second. A small count therefore varies the wording but uses few nouns.
    const QString& n = nouns[(round / templates.size()) % nouns.size()];
    // Work on a copy, because the same template is needed again for the next noun.
    QString s = t;
    s.replace(QStringLiteral("%N"), n);
    bool seen = false;
    // Compares with the whole list, including sentences from an earlier fill call. A repeat uses
    // up a round but does not count towards the quota. The scan makes the cost grow with the
    // square of the list length, which is fine for lists of this size.
    for (const Sentence& e : out) seen = seen || e.text == s;
    if (seen) continue;
    out.push_back({s, nearMiss});
    ++made;
  }
}

// `count` sentences, a quarter of them near misses.
inline std::vector<Sentence> notCommands(bool tune, int count) {
  // Near misses go in first and nothing is shuffled, so taking only the start of the result gives
  // near misses alone.
  std::vector<Sentence> out;
  // Rounds down: a count of 10 gives 2 near misses and 8 ordinary sentences, and a count below 4
  // gives no near misses.
  const int near = count / 4;
  if (tune) {
    // 12 templates by 10 nouns allow 120 near misses. A count of 20 asks for 5, which are the
    // first five templates, all with "window".
    fill(out,
         {QStringLiteral("close the %N"), QStringLiteral("shut the %N please"), QStringLiteral("quit the %N"),
          QStringLiteral("end the %N early"), QStringLiteral("force the %N"), QStringLiteral("reset the %N"),
          QStringLiteral("restart the %N"), QStringLiteral("log off the %N"), QStringLiteral("type a letter about the %N"),
          QStringLiteral("shut down the %N"), QStringLiteral("turn off my %N"), QStringLiteral("stop listening to the %N")},
         {QStringLiteral("window"), QStringLiteral("drawer"), QStringLiteral("meeting"), QStringLiteral("gate"),
          QStringLiteral("curtains"), QStringLiteral("shop"), QStringLiteral("game"), QStringLiteral("radio"),
          QStringLiteral("heater"), QStringLiteral("story")},
         near, true);
    // 8 templates by 12 nouns allow 96 sentences, so the tune set is complete up to a count of 128
    // (32 + 96). A count of 200 gives 50 + 96 = 146, so use the size of the result, not the count
    // asked for, when working out rates.
    fill(out,
         {QStringLiteral("my brother likes the %N"), QStringLiteral("where did you put the %N"),
          QStringLiteral("the %N is very old"), QStringLiteral("we bought a new %N yesterday"),
          QStringLiteral("can you see the %N from here"), QStringLiteral("the %N was cheaper last year"),
          QStringLiteral("I will paint the %N blue"), QStringLiteral("there is a cat behind the %N")},
         {QStringLiteral("kitchen table"), QStringLiteral("bicycle"), QStringLiteral("piano"), QStringLiteral("lamp"),
          QStringLiteral("garden"), QStringLiteral("sofa"), QStringLiteral("bridge"), QStringLiteral("tractor"),
          QStringLiteral("painting"), QStringLiteral("boat"), QStringLiteral("clock"), QStringLiteral("hat")},
         count - near, false);
    return out;
  }
  // No code compares this set with the tune set; they stay apart only because the wordings differ,
  // so check new templates and nouns against the lists above. 20 templates by 15 nouns allow 300
  // sentences.
  fill(out,
       {QStringLiteral("please close my %N"), QStringLiteral("she quit her job at the %N"),
        QStringLiteral("we should end this %N now"), QStringLiteral("force open the %N"),
        QStringLiteral("reset my %N tonight"), QStringLiteral("restart the %N after lunch"),
        QStringLiteral("the log of the %N"), QStringLiteral("turn off the %N"), QStringLiteral("dictate a note for the %N"),
        QStringLiteral("the %N shut down again"), QStringLiteral("reboot the %N remotely"),
        QStringLiteral("quit talking about the %N"), QStringLiteral("we need to shut the %N"),
        QStringLiteral("type the %N address"), QStringLiteral("stop listen to the %N"),
        QStringLiteral("logging off from the %N"), QStringLiteral("update the %N list"),
        QStringLiteral("restore the old %N"), QStringLiteral("lock the %N tonight"),
        QStringLiteral("close enough to the %N")},
       {QStringLiteral("cupboard"), QStringLiteral("fridge"), QStringLiteral("garden shed"), QStringLiteral("laptop lid"),
        QStringLiteral("bank account"), QStringLiteral("kitchen tap"), QStringLiteral("suitcase"), QStringLiteral("oven"),
        QStringLiteral("factory"), QStringLiteral("bakery"), QStringLiteral("chess club"), QStringLiteral("football match"),
        QStringLiteral("car boot"), QStringLiteral("email"), QStringLiteral("printer")},
       near, true);
  // 30 templates by 30 nouns allow 900, so the measure set is complete up to a count of 1200 (300
  // + 900). Some templates put "a" right before the noun, so a new noun should be singular and
  // start with a consonant sound.
  fill(out,
       {QStringLiteral("my neighbour has a %N"), QStringLiteral("the %N arrived this morning"),
        QStringLiteral("do you remember the old %N"), QStringLiteral("our teacher brought a %N to class"),
        QStringLiteral("I think the %N is broken"), QStringLiteral("the %N costs too much money"),
        QStringLiteral("let us walk past the %N"), QStringLiteral("grandmother loved that %N"),
        QStringLiteral("the children drew a %N"), QStringLiteral("is the %N still open"),
        QStringLiteral("the %N looks lovely in spring"), QStringLiteral("we waited an hour for the %N"),
        QStringLiteral("somebody stole the %N"), QStringLiteral("the %N smells of fresh bread"),
        QStringLiteral("there was a long queue at the %N"), QStringLiteral("the %N needs a new coat of paint"),
        QStringLiteral("my uncle repairs every %N"), QStringLiteral("the %N is on the second floor"),
        QStringLiteral("nobody knows who owns the %N"), QStringLiteral("a bird sat on the %N"),
        QStringLiteral("the %N was built in the sixties"), QStringLiteral("tomorrow we visit the %N"),
        QStringLiteral("the %N made a strange noise"), QStringLiteral("he forgot his keys at the %N"),
        QStringLiteral("the %N is closed on sundays"), QStringLiteral("mother bought flowers at the %N"),
        QStringLiteral("the rain flooded the %N"), QStringLiteral("they sold the %N last winter"),
        QStringLiteral("the %N was full of tourists"), QStringLiteral("I left my umbrella near the %N")},
       {QStringLiteral("museum"), QStringLiteral("railway station"), QStringLiteral("horse"), QStringLiteral("guitar"),
        QStringLiteral("library"), QStringLiteral("market"), QStringLiteral("swimming pool"), QStringLiteral("church"),
        QStringLiteral("lighthouse"), QStringLiteral("caravan"), QStringLiteral("post office"), QStringLiteral("theatre"),
        QStringLiteral("farmhouse"), QStringLiteral("motorbike"), QStringLiteral("school bus"), QStringLiteral("hospital"),
        QStringLiteral("castle"), QStringLiteral("restaurant"), QStringLiteral("harbour"), QStringLiteral("cinema"),
        QStringLiteral("bookshop"), QStringLiteral("playground"), QStringLiteral("greenhouse"), QStringLiteral("windmill"),
        QStringLiteral("petrol station"), QStringLiteral("bakery van"), QStringLiteral("tennis court"),
        QStringLiteral("village hall"), QStringLiteral("river bank"), QStringLiteral("pet shop")},
       count - near, false);
  // Can hold fewer than count sentences once either pair of lists runs out.
  return out;
}

// Built-in commands said as a user would: each command's phrases that need
// their whole phrase, one sentence each ("tune": the first phrasing,
// "measure": another).
struct Said {
  // The name is the expected command and the text is what is spoken. Names differ in letter case,
  // as in "Close" and "exit", so keep their spelling when comparing.
  QString name, text;
};
inline std::vector<Said> guardedSaid(bool tune) {
  if (tune)
    return {{QStringLiteral("exit"), QStringLiteral("quit kelmora")},
            {QStringLiteral("Close"), QStringLiteral("close program")},
            {QStringLiteral("shutdown"), QStringLiteral("shutdown computer")},
            {QStringLiteral("reboot"), QStringLiteral("reboot windows")},
            {QStringLiteral("fshutdown"), QStringLiteral("force shutdown")},
            {QStringLiteral("logoff"), QStringLiteral("log off computer")},
            {QStringLiteral("dictate"), QStringLiteral("start dictation")},
            {QStringLiteral("stoplisten"), QStringLiteral("stop listen mode")},
            {QStringLiteral("restore"), QStringLiteral("restore my settings")},
            {QStringLiteral("upd"), QStringLiteral("check for update")}};
  // "exit" and "logoff" each appear twice here, so the name is not a unique key, and a tally per
  // command must allow for two sentences under one name.
  return {{QStringLiteral("exit"), QStringLiteral("shut down kelmora")},
          {QStringLiteral("Close"), QStringLiteral("close")},
          {QStringLiteral("shutdown"), QStringLiteral("shutdown windows")},
          {QStringLiteral("reboot"), QStringLiteral("reboot computer")},
          {QStringLiteral("fshutdown"), QStringLiteral("shutdown with force")},
          {QStringLiteral("logoff"), QStringLiteral("log off")},
          {QStringLiteral("dictate"), QStringLiteral("dictate letter")},
          {QStringLiteral("stoplisten"), QStringLiteral("stop listening")},
          {QStringLiteral("restore"), QStringLiteral("restore settings")},
          {QStringLiteral("upd"), QStringLiteral("check for update")},
          {QStringLiteral("exit"), QStringLiteral("quit kelmora")},
          {QStringLiteral("logoff"), QStringLiteral("log off computer")}};
}

}  // namespace bench_material
