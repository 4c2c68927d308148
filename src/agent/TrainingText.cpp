// The sentences and paragraphs read aloud in the training wizards.
#include "agent/TrainingText.h"

#include <QSet>

#include "agent/VoicePhrase.h"

namespace agent {

// The order matters: commandTrainingList takes these from the top, so a short list reaches only
// the first few. With no user phrases and a count of 3, the reader gets the fox, the window and
// the fishing sentence.
QStringList TrainingText::commandSentences() {
  return {
      QStringLiteral("The quick brown fox jumps over the lazy dog."),
      QStringLiteral("Please open the window and let the fresh air in."),
      QStringLiteral("My brother enjoys fishing in the cold river each June."),
      QStringLiteral("She measured the beige fabric with great pleasure."),
      QStringLiteral("The boy found a shiny coin under the oily towel."),
      QStringLiteral("Thank you for thinking of the three of them."),
      QStringLiteral("A good book could change the way you look at things."),
      QStringLiteral("Which church is near the bridge on the hill?"),
      QStringLiteral("The judge asked the jury to reach a verdict."),
      QStringLiteral("How loud is the crowd outside the house now?"),
      QStringLiteral("Yesterday the young man sang a song in the rain."),
      QStringLiteral("Turn the volume up a little when the music starts."),
      QStringLiteral("Five white kites flew high above the quiet town."),
      QStringLiteral("We usually visit the zoo in the summer."),
      QStringLiteral("Check your email before you go to the meeting."),
      QStringLiteral("The early bird catches the worm, they say."),
      QStringLiteral("Put the heavy box on the shelf by the door."),
      QStringLiteral("Her voice was calm and clear on the telephone."),
      QStringLiteral("She shut the shed door just before the storm."),
      QStringLiteral("The garage door is beside the garden path."),
      QStringLiteral("Ask the pilot about the weather over the ocean."),
      QStringLiteral("A thousand thirsty sheep wandered through the valley."),
      QStringLiteral("The children played with toys on the wooden floor."),
      QStringLiteral("Could you read the next chapter to me aloud?"),
      QStringLiteral("Print the document and save a copy in the folder."),
      QStringLiteral("The orange juice is in the fridge behind the milk."),
      QStringLiteral("Bright yellow leaves fall slowly in the autumn."),
      QStringLiteral("Our neighbour owns a large brown horse."),
      QStringLiteral("Go to the next page and show me the picture."),
      QStringLiteral("The treasure was hidden in a cave by the shore."),
      QStringLiteral("Every morning I walk my dog along the beach."),
      QStringLiteral("The engineer fixed the engine with a small hammer."),
      QStringLiteral("Would you like tea or coffee with your breakfast?"),
      QStringLiteral("The vision of the future was exciting and strange."),
      QStringLiteral("Start the program and wait until it is ready."),
      QStringLiteral("Nobody knew the answer to the puzzle."),
      QStringLiteral("The cat sat quietly on the warm kitchen chair."),
      QStringLiteral("Move the mouse to the corner of the screen."),
      QStringLiteral("Thirty rough waves pushed the ship toward the rocks."),
      QStringLiteral("Remember to lock the door when you leave the office."),
  };
}

// Each entry is one paragraph split over two adjacent literals, which the compiler joins without
// adding anything. The first half must therefore end in a space, or two words would run together.
QStringList TrainingText::dictationParagraphs() {
  return {
      QStringLiteral("Dictation lets you write with your voice. Speak at an even pace, in whole sentences, "
                     "and the words you say appear where you would type them."),
      QStringLiteral("This morning the weather was clear and bright. We walked along the river to the old "
                     "bridge, where a few boats were waiting for the tide to turn."),
      QStringLiteral("Please send the report to the whole team before the meeting on Thursday. If anything "
                     "is missing, call me and I will bring a printed copy."),
      QStringLiteral("The museum opens at nine in the morning and closes at six. Children under twelve go "
                     "in free, and there is a small cafe near the main entrance."),
      QStringLiteral("Reading aloud every day helps the computer learn how you speak. The more it hears "
                     "your voice, the fewer mistakes it makes when you dictate."),
      QStringLiteral("My favourite season is autumn, when the leaves turn yellow and orange and the air "
                     "smells of wood smoke and rain."),
      QStringLiteral("Thank you for your letter. I was very pleased to hear about your new job, and I hope "
                     "we can meet for lunch when you are next in town."),
      QStringLiteral("The engineer measured the beam twice, then asked the crew to lift it slowly into "
                     "place while she checked that it was level."),
      QStringLiteral("A good plan starts with a simple question: what do we want to change, and how will "
                     "we know when we have changed it?"),
      QStringLiteral("At the end of the day, save your work, close the programs you opened and switch off "
                     "the lights in the office."),
  };
}

namespace {

// Words of a phrase as a user says it: the first of each choice, optional
// parts left out (the first one taken where nothing else would be said),
// "any words" dropped.
void sayWords(const PhraseNode& n, bool withOptional, QStringList* out) {
  // Walks the phrase tree depth first, so words reach `out` in the order they are said. `out` is
  // shared by the whole walk: it is the result and also tells an optional part whether anything
  // has been said yet.
  switch (n.kind) {
    case PhraseNode::Kind::Word:
      *out << n.word;
      break;
    case PhraseNode::Kind::Garbage:
      break;
    case PhraseNode::Kind::Sequence:
      for (const PhraseNode& i : n.items) sayWords(i, withOptional, out);
      break;
    case PhraseNode::Kind::Optional:
      // Only the second pass of spokenForm gets here with withOptional set. For a phrase of two
      // optional words, "please" and "now", the first is taken and the second skipped, because
      // `out` is no longer empty. The contents are walked with false, so an optional part nested
      // inside is left out.
      if (withOptional && out->isEmpty())
        for (const PhraseNode& i : n.items) sayWords(i, false, out);
      break;
    case PhraseNode::Kind::Choice:
      // Only the first alternative is tried, even when it yields no words; the check keeps front()
      // off an empty list.
      if (!n.items.empty()) sayWords(n.items.front(), withOptional, out);
      break;
  }
}

}  // namespace

// Gives an empty string for a phrase that does not parse, is blank, or holds nothing but "any
// words"; commandTrainingList relies on that to leave such phrases out.
QString TrainingText::spokenForm(const QString& voicePhrase) {
  const VoicePhrase p = VoicePhrase::parse(voicePhrase);
  if (!p.ok() || p.isBlank()) return {};
  QStringList words;
  sayWords(p.root(), false, &words);
  // Runs only when the first pass found no word outside the optional parts. `words` is still empty
  // here, which the test in sayWords needs to let the first optional part through.
  if (words.isEmpty()) sayWords(p.root(), true, &words);
  return words.join(u' ');
}

// The user's own phrases come first, in their given order, and the built-in sentences fill what is
// left. The result never exceeds `count`, and a count of zero or less gives an empty list.
QStringList TrainingText::commandTrainingList(const QStringList& userPhrases, int count) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& phrase : userPhrases) {
    if (out.size() >= count) break;
    const QString said = spokenForm(phrase);
    // Duplicates are judged by what is said, not by how the phrase is written: two phrases that
    // differ only in an optional word have the same spoken form and are read once. The comparison
    // is exact, including case.
    if (said.isEmpty() || seen.contains(said)) continue;
    seen.insert(said);
    out << said;
  }
  // With a count of 12 and five phrases, two of them sounding the same, four phrases are followed
  // by the first eight sentences. Once the sentences run out the list stays shorter than `count`,
  // so callers should use its size.
  for (const QString& s : commandSentences()) {
    if (out.size() >= count) break;
    out << s;
  }
  return out;
}

}  // namespace agent
