#pragma once
// Adapting the speech model to one speaker: from sentences the user read
// aloud (16 kHz mono WAV files with their text), the shipped acoustic model
// is re-estimated for that voice with the training tools (sphinx_fe, bw,
// map_adapt, mllr_solve / mllr_transform, run as child processes on a
// thread of its own) and the result becomes the user's model in one step
// (SpeakerModel). Progress is reported as it goes; cancel() stops it at
// once. A training that fails or is cancelled leaves the model in use as it
// was.
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

class QThread;

namespace agent {

struct TrainingSentence {
  QString wavFile;  // 16 kHz mono 16-bit
  QString text;     // what was read
};

struct AdaptationOptions {
  // The user's place (SpeakerModel::userPlace).
  QString place;
  // The folder of the training tools; "" → $KELMORI_SPHINXTRAIN, else
  // Debian's /usr/lib/sphinxtrain.
  QString toolsFolder;
  // The model adapted; "" → the shipped one.
  QString baseModel;
  // The pronunciation dictionary for the sentences' words; "" → the
  // shipped one. Words it lacks are asked of espeak-ng.
  QString dictionary;
  // Fewer usable sentences than this: the means are moved by one shared
  // linear transform (MLLR), which needs little speech; from this many on,
  // every Gaussian is re-estimated (MAP).
  int mapFromSentences = 10;
  // How often the recordings are aligned with a model, and MAP (or MLLR)
  // estimated from them: the first pass aligns them with the shipped
  // model, each further one with the model adapted so far. In
  // bench_training's tuning voices two passes heard 258-259 of 270
  // commands against 248-250 with one, three 260: two it is.
  int passes = 2;
  // With MAP: the means are first moved by one shared transform (MLLR) and
  // every Gaussian is then re-estimated around the moved means (did not
  // hear better in bench_training).
  bool mllrBeforeMap = false;
  // MAP's prior weight: > 0 a fixed tau for every Gaussian, else the
  // simple Bayesian update that weighs each Gaussian's own variance.
  double mapTau = 0;
  // MAP re-estimates the variances too. Off: the means, mixture weights
  // and transitions are re-estimated, the variances stay the model's. From
  // 40 sentences read in one room, re-estimated variances fit that speech
  // too closely: in bench_training's tuning voices, keeping them heard 250
  // of 270 commands against 241 (reverberation and pink noise gained most).
  bool adaptVariances = false;
  // The adapted model's start value of the cepstral mean (its feat.params'
  // -cmninit) is the mean of the recordings: the user's voice in the
  // user's room, where the commands are said later.
  bool cmnFromRecordings = true;
};

class SpeakerAdaptation : public QObject {
  Q_OBJECT
 public:
  explicit SpeakerAdaptation(QObject* parent = nullptr);
  // Cancels a training still running and waits for it to stop.
  ~SpeakerAdaptation() override;

  // Starts a training on its own thread; false (with errorText()) when one
  // is running already.
  bool start(const AdaptationOptions& options, const std::vector<TrainingSentence>& sentences);
  // Stops the training: the running tool is ended, nothing is installed.
  void cancel();
  bool running() const { return running_; }
  QString errorText() const { return error_; }

  // The training tools' folder in use, and whether the tools are there.
  static QString toolsFolder(const QString& configured = {});
  static QString missingTools(const QString& toolsFolder);

 signals:
  // 0..100 and what is being done ("Reading your recordings", ...).
  void progress(int percent, const QString& step);
  // The end: ok (the new model is installed), or why not ("" when
  // cancelled).
  void finished(bool ok, const QString& error);

 private:
  void run(AdaptationOptions options, std::vector<TrainingSentence> sentences);

  QThread* thread_ = nullptr;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> running_{false};
  QString error_;
};

}  // namespace agent
