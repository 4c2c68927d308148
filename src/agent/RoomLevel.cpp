// The Microphone Wizard's room measurement: from a few seconds of the
// room's quiet to the speech detector's threshold and the start values of
// the cepstral mean, stored for the user and handed to the recognisers.
#include "agent/RoomLevel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sphinxbase/cmd_ln.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fe.h>
#include <algorithm>
#include <cmath>

#include "agent/SpeakerModel.h"
#include "agent/SphinxEngine.h"
#include "platform/IniFile.h"

namespace agent {
namespace {

constexpr int kBlock = 160;  // 10 ms
// The front end below is given no -ncep and so uses its default of 13 coefficients a frame. Lists
// of any other length are refused, which lets the loops index 0 to 12 unchecked.
constexpr int kCepstra = 13;
// How far under the speech peaks the loudest 10 ms of a quiet room stays:
// closer than this, someone spoke or something knocked.
constexpr double kQuietMarginDb = 12;
// A session's running cepstral mean sees the speech and, around each
// utterance, the room (the detector's pre- and post-speech frames): about
// one frame in three for a short command.
constexpr double kRoomShare = 1.0 / 3.0;

// Level relative to 16-bit full scale: an RMS of 3276.8 gives -20 dB. Digital silence gives -120,
// since the logarithm of zero would be minus infinity and spoil the differences taken from it.
double dbOf(double meanSquare) {
  return meanSquare <= 0 ? -120.0 : 10.0 * std::log10(meanSquare / (32768.0 * 32768.0));
}

// "-key value" lines of the model's feat.params.
QStringList featValue(const QString& featParams, const QString& key) {
  // The result holds one value or is empty, and empty covers both an unreadable file and an absent
  // key. The first line with the key wins; a line that is not exactly two words is passed over.
  QFile f(featParams);
  if (!f.open(QIODevice::ReadOnly)) return {};
  while (!f.atEnd()) {
    const QStringList parts = QString::fromUtf8(f.readLine()).simplified().split(u' ');
    if (parts.size() == 2 && parts[0] == key) return {parts[1]};
  }
  return {};
}

// All or nothing: one bad or non-finite number, or a count other than 13, gives an empty list, so
// callers need only test for empty. Empty text ends there too, as it splits into one part that is
// no number.
std::vector<double> parseCepstra(const QString& text) {
  std::vector<double> out;
  for (const QString& v : text.split(u',')) {
    bool ok = false;
    const double d = v.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return {};
    out.push_back(d);
  }
  return out.size() == size_t(kCepstra) ? out : std::vector<double>{};
}

// The mean cepstrum of `samples` with the model's front-end settings.
std::vector<double> meanCepstrum(const std::vector<int16_t>& samples, const QString& featParams, QString* error) {
  // Noise and silence removal must be off, because the room's noise is the very thing averaged
  // here; silence removal could drop the frames. Without dither the same samples give the same
  // mean.
  std::vector<QByteArray> args{"-samprate", "16000", "-remove_noise", "no", "-remove_silence", "no",
                               "-dither", "no"};
  for (const char* key : {"-lowerf", "-upperf", "-nfilt", "-transform", "-lifter"}) {
    const QStringList v = featValue(featParams, QString::fromLatin1(key));
    // A key the model does not set is left out, so the front end's own default applies.
    if (v.isEmpty()) continue;
    args.push_back(key);
    args.push_back(v[0].toUtf8());
  }
  err_set_logfp(nullptr);  // as the decoder: no settings dump on the terminal
  // The first entry stands for the program name, which the parser skips. The others point into the
  // buffers of args, so args must stay alive and unchanged until parsing is done.
  std::vector<char*> argv{const_cast<char*>("kelmori")};
  for (QByteArray& a : args) argv.push_back(a.data());
  cmd_ln_t* config = cmd_ln_parse_r(nullptr, fe_get_args(), int(argv.size()), argv.data(), FALSE);
  fe_t* fe = config ? fe_init_auto_r(config) : nullptr;
  // The front end keeps its own reference to the configuration, so this one is released whether or
  // not fe was made.
  if (config) cmd_ln_free_r(config);
  if (!fe) {
    if (error) *error = QStringLiteral("the speech model's sound settings in %1 could not be used").arg(featParams);
    return {};
  }
  mfcc_t** cep = nullptr;
  int32 frames = 0;
  std::vector<double> mean;
  if (fe_process_utt(fe, samples.data(), samples.size(), &cep, &frames) >= 0 && frames > 0 && cep) {
    mean.assign(kCepstra, 0.0);
    for (int32 f = 0; f < frames; ++f)
      for (int c = 0; c < kCepstra; ++c) mean[c] += MFCC2FLOAT(cep[f][c]);
    for (double& m : mean) m /= frames;
  }
  if (cep) fe_free_2d(cep);
  fe_free(fe);
  if (mean.empty() && error) *error = QStringLiteral("the room's sound could not be analysed");
  return mean;
}

}  // namespace

// Falls in a straight line from 4.0 at 15 dB or less to the default at 40 dB or more: at 27.5 dB
// it lies halfway between the two.
double RoomLevel::thresholdFor(double snrDb) {
  constexpr double kQuiet = 40, kLoud = 15, kMax = 4.0;
  if (snrDb >= kQuiet) return kDefaultVadThreshold;
  if (snrDb <= kLoud) return kMax;
  return kDefaultVadThreshold + (kMax - kDefaultVadThreshold) * (kQuiet - snrDb) / (kQuiet - kLoud);
}

std::optional<RoomLevel> RoomLevel::measure(const std::vector<int16_t>& samples, double speechPeakDb,
                                            const QString& featParams, QString* error) {
  if (samples.size() < size_t(16000)) {
    if (error) *error = QStringLiteral("less than a second of sound was heard");
    return std::nullopt;
  }
  double total = 0, loudest = 0;
  // Only whole blocks count. With 16100 samples the last 100 are left out, and the average below
  // divides by 16000 to match.
  for (size_t at = 0; at + kBlock <= samples.size(); at += kBlock) {
    double block = 0;
    for (int i = 0; i < kBlock; ++i) block += double(samples[at + i]) * samples[at + i];
    total += block;
    loudest = std::max(loudest, block / kBlock);
  }
  RoomLevel r;
  r.speechPeakDb = speechPeakDb;
  r.noiseDb = dbOf(total / double(samples.size() / kBlock * kBlock));
  // Tests the loudest block, not the average, which a short knock would hardly move. With speech
  // peaks at -20 dB, any block above -32 dB refuses the measurement.
  if (dbOf(loudest) > speechPeakDb - kQuietMarginDb) {
    if (error) *error = QStringLiteral("the room was not quiet: something as loud as speech was heard");
    return std::nullopt;
  }
  // After the check above the difference is about 12 dB at least; from 12 to 15 dB the threshold
  // is at its maximum.
  r.vadThreshold = thresholdFor(speechPeakDb - r.noiseDb);
  r.roomCepstrum = meanCepstrum(samples, featParams, error);
  if (r.roomCepstrum.empty()) return std::nullopt;
  // Needs roomCepstrum, so it must come after the line that fills it.
  r.cmnInit = r.startValuesFor(featParams);
  if (r.cmnInit.empty()) {
    if (error) *error = QStringLiteral("the speech model has no cepstral mean start values in %1").arg(featParams);
    return std::nullopt;
  }
  return r;
}

// Two thirds model and one third room for each coefficient: model 40 and room 25 give 35. Empty
// when the model has no usable -cmninit or the room's mean is missing.
std::vector<double> RoomLevel::startValuesFor(const QString& featParams) const {
  const std::vector<double> model = parseCepstra(featValue(featParams, QStringLiteral("-cmninit")).value(0));
  if (model.empty() || roomCepstrum.size() != size_t(kCepstra)) return {};
  std::vector<double> out;
  for (int c = 0; c < kCepstra; ++c) out.push_back((1 - kRoomShare) * model[c] + kRoomShare * roomCepstrum[c]);
  return out;
}

void RoomLevel::applyTo(SphinxSettings& settings) const {
  settings.extra.emplace_back("-vad_threshold", QByteArray::number(vadThreshold, 'f', 2));
  std::vector<double> start;
  // The stored cmnInit was blended for the model used in the measurement. The settings may name
  // another one, so the blend is made afresh from its feat.params, and the stored values serve
  // only when that fails.
  if (!settings.acousticModel.isEmpty()) start = startValuesFor(settings.acousticModel + QStringLiteral("/feat.params"));
  if (start.empty()) start = cmnInit;
  if (start.size() == size_t(kCepstra)) settings.cmnStart = start;
}

// With no stored measurement, or one that read() refuses, the settings stay as they are.
void RoomLevel::applyInUse(SphinxSettings& settings) {
  if (const std::optional<RoomLevel> room = read(SpeakerModel::place())) room->applyTo(settings);
}

// Plain joining: place must bring its own trailing separator.
QString RoomLevel::filePath(const QString& place) { return place + QStringLiteral("roomlevel.ini"); }

std::optional<RoomLevel> RoomLevel::read(const QString& place) {
  // An empty place would otherwise mean a file in the current folder.
  if (place.isEmpty() || !QFileInfo(filePath(place)).isFile()) return std::nullopt;
  try {
    const platform::IniFile ini(filePath(place));
    RoomLevel r;
    bool okNoise = false, okPeak = false, okVad = false;
    r.noiseDb = ini.read(QStringLiteral("Room"), QStringLiteral("NoiseDb")).toDouble(&okNoise);
    r.speechPeakDb = ini.read(QStringLiteral("Room"), QStringLiteral("SpeechPeakDb")).toDouble(&okPeak);
    r.vadThreshold = ini.read(QStringLiteral("Room"), QStringLiteral("VadThreshold")).toDouble(&okVad);
    r.cmnInit = parseCepstra(ini.read(QStringLiteral("Room"), QStringLiteral("CmnInit")));
    // Not required below: without it startValuesFor() returns nothing and applyTo() falls back on
    // cmnInit.
    r.roomCepstrum = parseCepstra(ini.read(QStringLiteral("Room"), QStringLiteral("RoomCepstrum")));
    // A threshold outside what measure() gives is a damaged file.
    if (!okNoise || !okPeak || !okVad || r.cmnInit.empty() || !(r.vadThreshold >= 1.0 && r.vadThreshold <= 6.0))
      return std::nullopt;
    return r;
  } catch (const platform::IniError&) {
    return std::nullopt;
  }
}

bool RoomLevel::write(const QString& place, QString* error) const {
  const QString path = filePath(place);
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    if (error) *error = QStringLiteral("cannot make the folder for %1").arg(path);
    return false;
  }
  // Two decimals, so values read back can differ by up to 0.005 from those measured.
  auto listed = [](const std::vector<double>& values) {
    QStringList out;
    for (double v : values) out << QString::number(v, 'f', 2);
    return out.join(u',');
  };
  try {
    platform::IniFile ini(path);
    ini.apply({{QStringLiteral("Room"), QStringLiteral("NoiseDb"), QString::number(noiseDb, 'f', 1)},
               {QStringLiteral("Room"), QStringLiteral("SpeechPeakDb"), QString::number(speechPeakDb, 'f', 1)},
               {QStringLiteral("Room"), QStringLiteral("VadThreshold"), QString::number(vadThreshold, 'f', 2)},
               {QStringLiteral("Room"), QStringLiteral("CmnInit"), listed(cmnInit)},
               {QStringLiteral("Room"), QStringLiteral("RoomCepstrum"), listed(roomCepstrum)}});
    return true;
  } catch (const std::exception& e) {
    if (error) *error = QStringLiteral("the room's values could not be stored in %1: %2").arg(path, QString::fromUtf8(e.what()));
    return false;
  }
}

}  // namespace agent
