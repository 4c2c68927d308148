#pragma once
// What the Microphone Wizard measured in the user's room, and what the
// recognisers take from it: the speech detector's threshold (a noisy room
// needs speech to stand further above its noise before it counts as
// speech) and the start values of the cepstral mean normalisation (so that
// the first command of a session is heard with this microphone's and this
// room's sound, not a model's average). Stored per user beside the adapted
// speech model ("<place>roomlevel.ini"); the command and the dictation
// recogniser read it whenever they load a decoder (AcousticSetup).
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace agent {

struct SphinxSettings;

struct RoomLevel {
  // The room's noise: RMS level in dB under full scale.
  double noiseDb = -90;
  // The level normal speech peaks at after the volume step (dB under full
  // scale), which the speech detector's threshold is measured against.
  double speechPeakDb = kSpeechPeakDb;
  // -vad_threshold for the decoder.
  double vadThreshold = kDefaultVadThreshold;
  // -cmninit for the decoder: 13 start values (the model's own, in part
  // moved towards the room's).
  std::vector<double> cmnInit;
  // The room's own mean cepstrum (13 values). With it the start values are
  // worked out again whenever a decoder loads, from the start values of the
  // model then in use: a model trained later (whose start values come from
  // the user's own recordings) is not overruled by the shipped model's
  // values the room was measured against. Empty in files stored before it
  // was kept: cmnInit is then used as stored.
  std::vector<double> roomCepstrum;

  // Where normal speech should peak (dB under full scale): loud enough to
  // stand well above a room's noise, with room left for a raised voice.
  static constexpr double kSpeechPeakDb = -9;
  // The decoder's own threshold, right for a quiet room.
  static constexpr double kDefaultVadThreshold = 2.0;

  // Measures a few seconds of the room's sound (16 kHz mono) with speech
  // peaking at `speechPeakDb`: the noise level, the threshold and the
  // cepstral mean start values (the model's feature settings from
  // `featParams`, the model's own start values from there too). nullopt with
  // *error when the sound is too short to measure or is not quiet (someone
  // spoke: the loudest 10 ms lies close to speech).
  static std::optional<RoomLevel> measure(const std::vector<int16_t>& samples, double speechPeakDb,
                                          const QString& featParams, QString* error);

  // The threshold for a room whose noise lies `snrDb` under the speech
  // peaks: the decoder's own for 40 dB or more, rising to 4 at 15 dB or less.
  static double thresholdFor(double snrDb);

  // Gives a decoder's settings these values (the start values for the
  // model settings.acousticModel names).
  void applyTo(SphinxSettings& settings) const;
  // The start values of the model whose feat.params is `featParams` moved
  // towards the room's mean; empty when the model has none.
  std::vector<double> startValuesFor(const QString& featParams) const;

  // The file of the user's place; read() gives nullopt when there is none
  // or it cannot be used (a damaged file is as good as none: the decoder's
  // own values are used).
  static QString filePath(const QString& place);
  static std::optional<RoomLevel> read(const QString& place);
  // Gives a decoder's settings the user's stored values (of the place
  // SpeakerModel names); nothing changes when the user has not measured
  // the room.
  static void applyInUse(SphinxSettings& settings);
  // Replaces the stored values whole; false with *error when it cannot.
  bool write(const QString& place, QString* error) const;
};

}  // namespace agent
