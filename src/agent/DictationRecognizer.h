#pragma once
// Dictation: everything the user says, turned into text.
//
// Beside the command recogniser (which listens for the registered voice
// phrases only), the dictation recogniser decodes free speech with the
// speech model's language model and its whole pronunciation dictionary, plus
// the words of the user dictionary (Lexicon). It hears the same sound as the
// command recogniser: the microphone or $KELMORI_AUDIO_IN, shared through
// AudioTap while the command recogniser has the input open. What it hears
// while a character's voice plays (OwnVoice) is the character, not the user,
// and is never reported.
//
// Each utterance (speech up to a pause) is reported once, as text, through
// recognized() on the thread that owns the recogniser. Nothing is reported
// outside start() ... stop().
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "agent/Lexicon.h"

namespace agent {

struct DictationOptions {
  QString modelFolder;     // "" → the system's pocketsphinx en-us model
  QString userDictionary;  // words the user imported; "" → none
  double audioPace = 1.0;  // > 1 feeds $KELMORI_AUDIO_IN faster (tests, when the input is its own)
  int endSilenceMs = 500;  // the pause that ends an utterance (pocketsphinx_continuous's own)
};

class DictationRecognizer : public QObject {
  Q_OBJECT
 public:
  ~DictationRecognizer() override = default;

  // Starts (or goes on) recognising. Returns false when the model's files
  // or a sound input are missing, and errorText() says why. The model loads
  // after the first start returns, on the recogniser's own thread (the
  // caller's never waits for it); what is said meanwhile is heard once it
  // is in, and a model that cannot be loaded ends the session with failed().
  virtual bool start() = 0;
  // Stops recognising; an utterance in progress is dropped. Never fails;
  // stopping a stopped recogniser does nothing.
  virtual void stop() = 0;
  virtual bool running() const = 0;
  virtual QString errorText() const = 0;
  // Teaches the recogniser words (word, phones) at once, also while it runs.
  // False (with *error) for a phone the model lacks.
  virtual bool addWords(const LexiconWords& words, QString* error) = 0;

  // The words of an utterance as text: "i" and its contractions become
  // "I", and proper nouns the model spells in lower case are capitalised
  // ("internet" → "Internet"), as a dictation system writes them.
  static QString displayText(const QStringList& words);

  static std::unique_ptr<DictationRecognizer> createReal(const DictationOptions& options = {},
                                                        QObject* parent = nullptr);

 signals:
  // One utterance, as text.
  void recognized(const QString& text);
  // The sound input failed while running, or the model could not be
  // loaded; recognition has stopped.
  void failed(const QString& reason);
};

}  // namespace agent
