#pragma once
// What the user reads aloud to train the recogniser: short sentences for
// the voice command training (chosen so that together they hold every
// sound of English the speech model knows, several times over) and longer
// paragraphs for the dictation training.
#include <QString>
#include <QStringList>

namespace agent {

class TrainingText {
 public:
  // The fixed sentences of the command training, in reading order.
  static QStringList commandSentences();
  // The paragraphs of the dictation training, in reading order.
  static QStringList dictationParagraphs();
  // A voice phrase as a user says it: "open the [big] (door|gate)" →
  // "open the door"; "[voice training] [training wizard]" → "voice
  // training". "" for a blank phrase or one that cannot be parsed.
  static QString spokenForm(const QString& voicePhrase);
  // The command training's list: the user's own voice phrases first (each
  // once, as said), then the fixed sentences, `count` in all.
  static QStringList commandTrainingList(const QStringList& userPhrases, int count = 40);
};

}  // namespace agent
