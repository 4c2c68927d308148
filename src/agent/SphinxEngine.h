#pragma once
// A thin owner of one pocketsphinx decoder: the acoustic model and dictionary
// of one model folder, named searches (a JSGF grammar for commands; a
// language model for dictation can be added the same way), words added at
// run time, and utterance decoding with the decoder's own speech detection.
//
// Not thread-safe by itself: the caller serialises calls (the recogniser
// holds a lock around every use).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

struct ps_decoder_s;
struct fsg_model_s;
struct logmath_s;

namespace agent {

struct SphinxHypothesis {
  QStringList words;  // filler and silence words removed
  int32_t score = 0;  // path score (log scale)
  int64_t acoustic = 0;  // the path's acoustic score alone (log scale)
  int frames = 0;     // length of the utterance in 10 ms frames
  double posterior = 0.0;  // 0..1, from the decoder's lattice when computed
};

struct SphinxSettings {
  // Folder holding the acoustic model folder "en-us" and "cmudict-en-us.dict".
  QString modelFolder;
  // The acoustic model folder itself, when not the model folder's "en-us"
  // (a user's adapted model). "" with modelFolder "" too: the model
  // SpeakerModel says is in use.
  QString acousticModel;
  // Words the decoder knows from the start (word → phones). The large
  // pronunciation dictionary is not loaded into the decoder: words are
  // looked up in it when a grammar needs them (lookupDictionary), which
  // keeps the decoder small.
  std::vector<std::pair<QString, QString>> initialWords;
  // A pronunciation dictionary file that becomes the decoder's own instead
  // of the initial words (dictation needs every word its language model
  // knows).
  QString dictionaryFile;
  // Silence (in 10 ms frames) that ends speech.
  int postSpeechFrames = 30;
  // Speech frames needed to start speech.
  int startSpeechFrames = 10;
  // Low noise added to every sample before the decoder sees it, this many
  // dB below the loudest recent sound (0: none). The acoustic model was
  // trained on recorded speech, which always has a noise floor some way
  // under the voice; digitally silent stretches and bands (synthetic
  // speech, gated microphones) leave the filter bank's quiet bands at
  // log(0)-like values that pull the cepstra far from anything the model
  // knows and make it swap clearly different words. The floor follows the
  // level of the sound: a fixed one would drown a quiet microphone's speech.
  double noiseFloorDb = 0;
  // The cepstral mean a session starts from (13 values; empty: the
  // model's own "-cmninit"). The model's feat.params would override a
  // "-cmninit" argument, so the engine sets it once the decoder is loaded.
  std::vector<double> cmnStart;
  // Further decoder settings ("-beam", "1e-48"), after the ones above.
  std::vector<std::pair<QByteArray, QByteArray>> extra;
};

class SphinxEngine {
 public:
  ~SphinxEngine();
  SphinxEngine(const SphinxEngine&) = delete;
  SphinxEngine& operator=(const SphinxEngine&) = delete;

  // Loads the model; returns nullptr and sets *error when it cannot.
  static std::unique_ptr<SphinxEngine> create(const SphinxSettings& settings, QString* error);

  static QString defaultModelFolder();

  // A setting of the decoder as it was loaded ("-vad_threshold" → "2.50").
  QString setting(const char* name) const;
  // The running cepstral mean the next utterance starts from.
  std::vector<double> cepstralMean() const;

  bool hasWord(const QString& word) const;
  // The decoder's further pronunciations of a word: "word(2)", "word(3)", ...
  // as far as the dictionary has them.
  QStringList alternates(const QString& word) const;
  // The phones of one entry ("word", "word(2)"), "" when there is none.
  QString phonesOf(const QString& key) const;
  // The entry that holds `phones` for `word` ("word" or "word(n)") and
  // whether it is new: an existing one, else the next free name (which
  // addWords() then adds). Only reads the dictionary.
  std::pair<QString, bool> entryFor(const QString& word, const QString& phones) const;
  // Pronunciations of `words` in the model's pronunciation dictionary: each
  // entry is (word, phones) or ("word(2)", phones) for a further one, a
  // word's entries in the dictionary's order. Words it lacks are not in the
  // result. The first call indexes the dictionary (about a megabyte kept).
  std::vector<std::pair<QString, QString>> lookupDictionary(const QStringList& words) const;
  // Adds words with their phones ("K EH L M AO R AH"); a word already in the
  // dictionary is kept as it is. Returns false (with *error) on a bad phone.
  // An utterance in progress ends without a result when any word is added.
  // With `refreshSearch` false the active search is not rebuilt for them
  // (it does not hear them): for words of a grammar that setFsg() then
  // brings in, so that the grammar it replaces is not built again first.
  bool addWords(const std::vector<std::pair<QString, QString>>& words, QString* error, bool refreshSearch = true);

  // Compiles a JSGF grammar into the search `name` and makes it the active
  // search. On failure the previous search stays active.
  bool setJsgf(const QString& name, const QByteArray& jsgf, QString* error);

  // Makes a finite-state grammar the search `name` and the active search.
  // The engine keeps its own reference; the caller still frees its own.
  // The search it replaces is freed first (memory for one grammar, not
  // two); on failure it is built again and stays active.
  bool setFsg(const QString& name, fsg_model_s* fsg, QString* error);
  logmath_s* logmath() const;
  double languageWeight() const;

  bool startUtterance();
  // Feeds samples (16 kHz mono); returns false on a decoder error. With
  // `search` false, only the speech detector hears them (nearly free): for
  // finding where an utterance ends before decodeWhole() decodes it.
  bool process(const int16_t* samples, size_t count, bool search = true);
  bool inSpeech() const;
  bool inUtterance() const { return inUtterance_; }
  // Ends the utterance and returns what was heard. With `posterior`, also
  // computes the path's posterior probability (costs a lattice).
  SphinxHypothesis endUtterance(bool posterior);
  // Decodes `samples` as one whole utterance (the decoder's own speech
  // detection still trims it) and returns what was heard. With the whole
  // utterance at hand, its cepstral mean is the utterance's own, as the
  // model was trained, instead of a running estimate that starts from the
  // model's defaults and lags behind a new voice, microphone or room.
  SphinxHypothesis decodeWhole(const int16_t* samples, size_t count);
  // Decodes the samples whole with another grammar (`fsg`, not taken over),
  // then makes the grammar of the last setFsg/setJsgf the active one again.
  SphinxHypothesis decodeWholeWith(fsg_model_s* fsg, const int16_t* samples, size_t count);
  // Ends the utterance without a result.
  void abortUtterance();

  // Back to the dictionary file the decoder was made with (dictation's
  // whole model dictionary): every word added since is gone. False when
  // the engine has no such file or it cannot be read.
  bool reloadDictionary(QString* error);

  // The phones the acoustic model knows (AA … ZH, SIL).
  static QStringList modelPhones();

 private:
  bool activateSearch(const QByteArray& name, int setResult, QString* error);
  QByteArray search_;  // the active grammar's name
  void calibrate();
  void setCepstralMean(const std::vector<double>& mean);
  // `samples` with the noise floor added (in buffer_), or `samples` itself.
  const int16_t* withNoiseFloor(const int16_t* samples, size_t count);
  // The noise floor's peak for a 10 ms block of `count` samples (updates
  // the loudest recent level with it).
  int floorFor(const int16_t* block, size_t count);
  SphinxEngine() = default;
  ps_decoder_s* ps_ = nullptr;
  QString dictionary_;
  QString decoderDictionary_;  // the file given as the decoder's own ("" : made from the initial words)
  struct DictionaryIndex;
  mutable std::mutex indexOnce_;
  mutable std::shared_ptr<DictionaryIndex> index_;  // made by the first look-up
  bool inUtterance_ = false;
  double floorRatio_ = 0;  // the floor's RMS over the loudest recent block's
  double loudest_ = 0;     // RMS of the loudest recent 10 ms block, fading
  uint32_t noiseState_ = 0x9E3779B9u;
  std::vector<int16_t> buffer_;
};

}  // namespace agent
