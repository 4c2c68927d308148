#pragma once
// Records what the user says from the same sound input the recognisers use
// (the microphone, or $KELMORI_AUDIO_IN): the shared input while the
// command recogniser has it open, otherwise an input of its own. A
// recording ends by itself once the speaker has spoken and then been quiet
// for a moment, or when stop() is called; it is trimmed to the speech with a
// little silence around it. For the training wizards.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace agent {

class AudioInput;

class SoundRecorder : public QObject {
  Q_OBJECT
 public:
  explicit SoundRecorder(QObject* parent = nullptr);
  ~SoundRecorder() override;

  // Starts a recording of at most `maxSeconds`; false with *error when
  // there is no sound input.
  bool start(int maxSeconds, QString* error);
  // Ends the recording now; finished() follows.
  void stop();
  // Ends the recording without finished().
  void cancel();
  bool recording() const { return recording_; }

  // Writes 16 kHz mono 16-bit samples as a WAV file.
  static bool writeWav(const QString& path, const std::vector<int16_t>& samples);

 signals:
  // The input's loudness, 0..100, while recording.
  void level(int percent);
  // The recording: speech trimmed, or everything when no speech was heard
  // (`speech` false).
  void finished(const std::vector<int16_t>& samples, bool speech);

 private:
  void take(const int16_t* samples, int count);
  void poll();
  void finish();
  void release();
  // Opens an input of its own and reads it on a thread; false (*error)
  // when there is none.
  bool openOwn(QString* error);

  QTimer poll_;
  std::mutex mutex_;
  std::vector<int16_t> incoming_;  // under mutex_
  std::vector<int16_t> samples_;
  int tapId_ = 0;
  std::unique_ptr<AudioInput> own_;
  std::thread reader_;
  std::atomic<bool> stopReader_{false};
  bool recording_ = false;
  QElapsedTimer started_;
  size_t maxSamples_ = 0;
  // Speech detection on 10 ms blocks.
  size_t analysed_ = 0;
  double floor_ = -1;
  int loudBlocks_ = 0;
  int quietBlocks_ = 0;
  qint64 speechStart_ = -1;  // sample where speech began
  qint64 speechEnd_ = -1;
};

}  // namespace agent
