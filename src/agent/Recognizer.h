#pragma once
// Speech recognition for the character's commands.
//
// The recogniser listens for the registered voice phrases only (a grammar
// compiled from them). Audio comes from the microphone, or from
// $KELMORI_AUDIO_IN (a WAV file, or a folder of WAV files taken in name order,
// fed at the pace of real time). Everything is reported through signals on
// the thread that owns the recogniser.
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "agent/RecognitionTuning.h"
#include "agent/Pronunciation.h"

namespace agent {

struct GrammarCommand {
  QString name;         // the command's name, reported back when heard
  QString voicePhrase;  // the phrase in the character's notation: "[optional]", "(a|b)", "..."
};

// Settings of the real recogniser; the defaults are the program's.
struct RecognizerOptions {
  QString modelFolder;          // "" → the system's pocketsphinx en-us model
  double audioPace = 1.0;       // > 1 feeds $KELMORI_AUDIO_IN faster than real time (tests)
  int sessionTimeoutMs = 10000; // a session in which nobody speaks ends after this long
  int endSilenceMs = 300;       // the silence that ends an utterance
  int minConfidence = 0;        // 0..100: a command heard less surely is not recognised
  // Where espeak-ng's pronunciations of words the dictionary lacks are kept
  // between runs ("": none kept).
  QString pronunciationCache = PronunciationCache::defaultPath();
  // The user dictionary ("userwords.lex"): its pronunciations are heard
  // beside the model's, and when the user saves it (UserDictionaryNotice)
  // the grammar is built again with the words as they are now. "": none.
  QString userDictionary;
};

enum class ListenState {
  Idle,       // not listening
  Listening,  // a listening session is open
};

class Recognizer : public QObject {
  Q_OBJECT
 public:
  ~Recognizer() override = default;

  // Replaces the whole command set. The phrases are parsed and the grammar
  // built after the call returns, off the caller's thread: grammarPending()
  // is true until grammarReady() reports it (false: it could not be built,
  // the one before it stays, errorText() says why). A phrase that cannot be
  // listened for (VoicePhrase::parse refuses it: too long, brackets that do
  // not close) is left out and the rest is compiled; from grammarReady() on
  // errorText() names it.
  // The grammar before it keeps listening meanwhile; an utterance that ends
  // while a newer grammar is being built is decided by the newer one.
  // Returns false when no grammar can be built at all (no speech model).
  virtual bool setCommands(const std::vector<GrammarCommand>& commands) = 0;
  // A grammar asked for by setCommands() is still being built.
  virtual bool grammarPending() const { return false; }

  // Opens a listening session. Returns false when there is no audio input
  // (hasAudioInput() false) or the engine failed; errorText() says why.
  virtual bool startListening() = 0;
  // Closes the session; an utterance in progress is dropped from it. The
  // next session starts from the sound since the last decision (a few
  // seconds at most), so that an utterance cut by switching listening off
  // and on, or said while no session was open, is still heard.
  virtual void stopListening() = 0;
  // The next session hears only what comes from now on (and the moment
  // before): for push-to-talk, where only what is said while the key is
  // held counts, and for listening back on after the user switched it off.
  virtual void forgetHeard() {}
  // A character's voice has just stopped playing: the microphone heard the
  // character, so the next session hears only what comes from now on.
  virtual void forgetOwnSound() {}
  virtual ListenState state() const = 0;

  // The user's tuning: how sure a command must be and how long a session
  // waits apply from the next session on; a new silence that ends an
  // utterance (part of the decoder's set-up) as soon as the decoder is
  // loaded again with it, off the caller's thread, the one in use listening
  // meanwhile (errorText() says why when it cannot be loaded).
  virtual void tune(const RecognitionTuning& tuning) { (void)tuning; }

  virtual bool hasAudioInput() const = 0;
  virtual QString errorText() const = 0;

  // The real recogniser (pocketsphinx).
  static std::unique_ptr<Recognizer> createReal(QObject* parent = nullptr);
  static std::unique_ptr<Recognizer> createReal(const RecognizerOptions& options, QObject* parent = nullptr);

 signals:
  // The grammar of the last setCommands() call is in (ok), or could not be
  // built and the one before it stays (errorText() says why).
  void grammarReady(bool ok);
  // Speech began inside an open session.
  void hearingStarted();
  // A phrase matched a command. confidence is 0..100.
  void recognized(const QString& commandName, const QString& heardText, int confidence);
  // The utterance ended without matching any command.
  void notRecognized(const QString& heardText);
  // The session closed by itself (timeout, end of input, error, or after
  // an utterance was decided: recognized/notRecognized come first).
  void listeningEnded();
};

}  // namespace agent
