#include "agent/SphinxEngine.h"

#include "agent/SpeakerModel.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/err.h>
#include <sphinxbase/feat.h>
#include <algorithm>
#include <cmath>
#include <mutex>

#ifndef POCKETSPHINX_MODELDIR
#define POCKETSPHINX_MODELDIR "/usr/share/pocketsphinx/model"
#endif

namespace agent {
namespace {

// pocketsphinx logs through one process-wide stream, shared by every
// decoder of the process: it is switched off once, and no decoder is given
// a log file of its own ("-logfn"). With one, each decoder's start opened
// its file, made it the process's stream and closed the one before it,
// which the command and the dictation recogniser, starting at once on two
// threads, could still be writing to: the freed stream corrupted the heap.
void quietLogging() {
  static std::once_flag once;
  std::call_once(once, [] { err_set_logfp(nullptr); });
}

// Silence, noise and the grammar's empty transitions ("(NULL)").
bool isFiller(const char* w) {
  return w[0] == '<' || w[0] == '[' || w[0] == '+' || w[0] == '(' || w[0] == '\0';
}

// "word(2)" (an alternative pronunciation) → "word".
QByteArrayView baseKey(QByteArrayView key) {
  if (key.endsWith(')')) {
    const qsizetype open = key.lastIndexOf('(');
    if (open > 0) return key.first(open);
  }
  return key;
}

QString baseWord(const char* w) { return QString::fromUtf8(baseKey(QByteArrayView(w))); }

}  // namespace

QString SphinxEngine::defaultModelFolder() {
  return QStringLiteral(POCKETSPHINX_MODELDIR "/en-us");
}

QStringList SphinxEngine::modelPhones() {
  return QStringLiteral("AA AE AH AO AW AY B CH D DH EH ER EY F G HH IH IY JH K L M N NG OW OY P R "
                        "S SH SIL T TH UH UW V W Y Z ZH")
      .split(u' ');
}

SphinxEngine::~SphinxEngine() {
  if (ps_) {
    if (inUtterance_) ps_end_utt(ps_);
    ps_free(ps_);
  }
}

std::unique_ptr<SphinxEngine> SphinxEngine::create(const SphinxSettings& settings, QString* error) {
  quietLogging();
  const QString folder = settings.modelFolder.isEmpty() ? defaultModelFolder() : settings.modelFolder;
  const QString hmm = !settings.acousticModel.isEmpty() ? settings.acousticModel
                     : settings.modelFolder.isEmpty()  ? SpeakerModel::folderInUse()
                                                        : folder + QStringLiteral("/en-us");
  const QString dict = folder + QStringLiteral("/cmudict-en-us.dict");
  if (!QFileInfo(hmm + QStringLiteral("/mdef")).exists() || !QFileInfo::exists(dict)) {
    if (error) *error = QStringLiteral("no speech model in %1").arg(folder);
    return nullptr;
  }
  // The decoder's own dictionary: the initial words only.
  QTemporaryFile small(QDir::tempPath() + QStringLiteral("/kelmori-dict-XXXXXX"));
  if (!small.open()) {
    if (error) *error = QStringLiteral("no room for a temporary file");
    return nullptr;
  }
  {
    QByteArray text;
    for (const auto& [w, phones] : settings.initialWords) text += w.toUtf8() + ' ' + phones.toUtf8() + '\n';
    if (settings.initialWords.empty()) text = "a AH\n";
    small.write(text);
    small.flush();
  }
  const QString decoderDict = settings.dictionaryFile.isEmpty() ? small.fileName() : settings.dictionaryFile;
  std::vector<QByteArray> args{"-hmm", QFile::encodeName(hmm),
                               "-dict", QFile::encodeName(decoderDict),
                               "-vad_postspeech", QByteArray::number(settings.postSpeechFrames),
                               "-vad_startspeech", QByteArray::number(settings.startSpeechFrames),
                               "-vad_prespeech", "20"};
  for (const auto& [key, value] : settings.extra) {
    args.push_back(key);
    args.push_back(value);
  }
  std::vector<char*> argv{const_cast<char*>("kelmori")};
  for (QByteArray& a : args) argv.push_back(a.data());
  cmd_ln_t* config = cmd_ln_parse_r(nullptr, ps_args(), int(argv.size()), argv.data(), TRUE);
  if (!config) {
    if (error) *error = QStringLiteral("the speech decoder's settings were refused");
    return nullptr;
  }
  ps_decoder_t* ps = ps_init(config);
  cmd_ln_free_r(config);
  if (!ps) {
    if (error) *error = QStringLiteral("the speech model in %1 could not be loaded").arg(folder);
    return nullptr;
  }
  std::unique_ptr<SphinxEngine> e(new SphinxEngine);
  e->ps_ = ps;
  e->dictionary_ = dict;
  e->decoderDictionary_ = settings.dictionaryFile;
  if (settings.noiseFloorDb < 0) e->floorRatio_ = std::pow(10.0, settings.noiseFloorDb / 20.0);
  e->calibrate();
  // After the calibration, which moves the running mean.
  if (!settings.cmnStart.empty()) e->setCepstralMean(settings.cmnStart);
  return e;
}

// The decoder's speech detector keeps an estimate of the background noise
// and takes whatever rises above it for speech. A fresh decoder's estimate
// starts near zero and climbs only slowly: the first second of any room's
// noise would pass for speech, and a command said in it would be decoded
// together with that noise. One second of a quiet room's noise, decoded and
// dropped, lets every session start with a sensible estimate (it falls
// quickly to a quieter room's level).
void SphinxEngine::calibrate() {
  std::vector<int16_t> quiet(16000);
  uint32_t state = 0x6C8E9CF5u;
  constexpr int kLevel = 30;  // about -63 dB under full scale
  for (int16_t& s : quiet) {
    state = state * 1664525u + 1013904223u;
    s = int16_t(int((state >> 8) % uint32_t(2 * kLevel + 1)) - kLevel);
  }
  // Straight to the decoder: this is the whole noise, and the room's level
  // must not count as the loudest sound heard.
  if (ps_start_utt(ps_) >= 0) {
    ps_process_raw(ps_, quiet.data(), quiet.size(), FALSE, FALSE);
    ps_end_utt(ps_);
  }
}

QString SphinxEngine::setting(const char* name) const {
  cmd_ln_t* config = ps_get_config(ps_);
  if (!config || !cmd_ln_exists_r(config, name)) return {};
  // Floats and strings are the only kinds asked for.
  if (QByteArrayView(name) == "-vad_threshold") return QString::number(cmd_ln_float_r(config, name), 'f', 2);
  const char* text = cmd_ln_str_r(config, name);
  return text ? QString::fromUtf8(text) : QString();
}

std::vector<double> SphinxEngine::cepstralMean() const {
  feat_t* feat = ps_get_feat(ps_);
  if (!feat || !feat->cmn_struct) return {};
  std::vector<mfcc_t> v(size_t(feat->cmn_struct->veclen));
  cmn_live_get(feat->cmn_struct, v.data());
  std::vector<double> out;
  for (mfcc_t m : v) out.push_back(MFCC2FLOAT(m));
  return out;
}

void SphinxEngine::setCepstralMean(const std::vector<double>& mean) {
  feat_t* feat = ps_get_feat(ps_);
  if (!feat || !feat->cmn_struct || mean.size() != size_t(feat->cmn_struct->veclen)) return;
  std::vector<mfcc_t> v;
  for (double m : mean) v.push_back(FLOAT2MFCC(m));
  cmn_live_set(feat->cmn_struct, v.data());
}

bool SphinxEngine::hasWord(const QString& word) const {
  char* phones = ps_lookup_word(ps_, word.toUtf8().constData());
  if (!phones) return false;
  ckd_free(phones);
  return true;
}

QString SphinxEngine::phonesOf(const QString& key) const {
  char* phones = ps_lookup_word(ps_, key.toUtf8().constData());
  if (!phones) return {};
  const QString out = QString::fromUtf8(phones).simplified();
  ckd_free(phones);
  return out;
}

std::pair<QString, bool> SphinxEngine::entryFor(const QString& word, const QString& phones) const {
  if (!hasWord(word)) return {word, true};
  if (phonesOf(word) == phones) return {word, false};
  const QStringList further = alternates(word);
  for (const QString& key : further)
    if (phonesOf(key) == phones) return {key, false};
  return {QStringLiteral("%1(%2)").arg(word).arg(further.size() + 2), true};
}

bool SphinxEngine::reloadDictionary(QString* error) {
  abortUtterance();
  if (decoderDictionary_.isEmpty() || ps_load_dict(ps_, QFile::encodeName(decoderDictionary_).constData(), nullptr,
                                                   nullptr) < 0) {
    if (error) *error = QStringLiteral("the dictionary could not be loaded again");
    return false;
  }
  return true;
}

QStringList SphinxEngine::alternates(const QString& word) const {
  QStringList out;
  for (int n = 2;; ++n) {
    const QString alt = QStringLiteral("%1(%2)").arg(word).arg(n);
    if (!hasWord(alt)) return out;
    out << alt;
  }
}

// The model's pronunciation dictionary, indexed once: for every line, the
// hash of its word (without "(2)") and where the line starts, sorted. The
// lines themselves are read from the file when asked for, so that the
// 135,000 entries cost about a megabyte instead of the whole text.
struct SphinxEngine::DictionaryIndex {
  QFile file;
  std::vector<std::pair<uint32_t, uint32_t>> lines;  // (hash of the word, offset)
  std::mutex mutex;

  static uint32_t hashOf(QByteArrayView word) { return uint32_t(qHash(word, 0)); }

  explicit DictionaryIndex(const QString& path) : file(path) {
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray all = file.readAll();
    qsizetype at = 0;
    while (at < all.size()) {
      qsizetype end = all.indexOf('\n', at);
      if (end < 0) end = all.size();
      const qsizetype blank = all.indexOf(' ', at);
      if (blank > at && blank < end)
        lines.emplace_back(hashOf(baseKey(QByteArrayView(all.constData() + at, blank - at))), uint32_t(at));
      at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
  }
};

std::vector<std::pair<QString, QString>> SphinxEngine::lookupDictionary(const QStringList& words) const {
  std::vector<std::pair<QString, QString>> out;
  if (words.isEmpty()) return out;
  {
    std::lock_guard l(indexOnce_);
    if (!index_) index_ = std::make_shared<DictionaryIndex>(dictionary_);
  }
  DictionaryIndex& d = *index_;
  std::lock_guard l(d.mutex);
  if (!d.file.isOpen()) return out;
  QSet<QByteArray> done;
  for (const QString& word : words) {
    const QByteArray w = word.toUtf8();
    if (done.contains(w)) continue;
    done.insert(w);
    const auto range = std::equal_range(d.lines.begin(), d.lines.end(), std::pair{DictionaryIndex::hashOf(w), 0u},
                                        [](const auto& a, const auto& b) { return a.first < b.first; });
    // Lines: "word P H O N E S" or "word(2) P H O N E S", in the file's order.
    for (auto it = range.first; it != range.second; ++it) {
      if (!d.file.seek(it->second)) continue;
      const QByteArray line = d.file.readLine().trimmed();
      const qsizetype blank = line.indexOf(' ');
      if (blank <= 0) continue;
      const QByteArrayView key(line.constData(), blank);
      if (baseKey(key) != QByteArrayView(w)) continue;  // another word of the same hash
      QByteArray phones = line.mid(blank + 1);
      const qsizetype hash = phones.indexOf('#');  // a comment after the phones
      if (hash >= 0) phones.truncate(hash);
      out.emplace_back(QString::fromUtf8(key), QString::fromUtf8(phones.trimmed()));
    }
  }
  return out;
}

bool SphinxEngine::addWords(const std::vector<std::pair<QString, QString>>& words, QString* error,
                            bool refreshSearch) {
  const QStringList known = modelPhones();
  std::vector<std::pair<QByteArray, QByteArray>> todo;
  for (const auto& [word, phones] : words) {
    if (hasWord(word)) continue;
    if (std::any_of(todo.begin(), todo.end(), [&](const auto& t) { return t.first == word.toUtf8(); })) continue;
    const QStringList list = phones.split(u' ', Qt::SkipEmptyParts);
    if (list.isEmpty()) {
      if (error) *error = QStringLiteral("no pronunciation for \"%1\"").arg(word);
      return false;
    }
    for (const QString& p : list)
      if (!known.contains(p)) {
        if (error) *error = QStringLiteral("unknown phone \"%1\" in the pronunciation of \"%2\"").arg(p, word);
        return false;
      }
    todo.emplace_back(word.toUtf8(), list.join(u' ').toUtf8());
  }
  // Adding words rebuilds the active search's tree, which an utterance in
  // progress still points into: it ends first (decoding on would read freed
  // memory).
  if (!todo.empty()) abortUtterance();
  for (size_t i = 0; i < todo.size(); ++i) {
    const bool last = i + 1 == todo.size();
    if (ps_add_word(ps_, todo[i].first.constData(), todo[i].second.constData(), last && refreshSearch ? TRUE : FALSE) < 0) {
      if (error) *error = QStringLiteral("the word \"%1\" could not be added").arg(QString::fromUtf8(todo[i].first));
      return false;
    }
  }
  return true;
}

bool SphinxEngine::setJsgf(const QString& name, const QByteArray& jsgf, QString* error) {
  if (inUtterance_) abortUtterance();
  const QByteArray n = name.toUtf8();
  return activateSearch(n, ps_set_jsgf_string(ps_, n.constData(), jsgf.constData()), error);
}

namespace {
const char* const kCheck = "kelmori-check";  // decodeWholeWith's search
}  // namespace

bool SphinxEngine::setFsg(const QString& name, fsg_model_s* fsg, QString* error) {
  if (inUtterance_) abortUtterance();
  const QByteArray n = name.toUtf8();
  // The search it replaces (and decodeWholeWith's last one) is freed before
  // the new one's tree is built: built beside it, the swap would hold both
  // trees at once, and each swap would leave the heap more broken up (at
  // 10,000 commands the process grew by some 25 MB over 20 swaps). The old
  // grammar is kept to be put back should the new one fail.
  if (ps_get_fsg(ps_, kCheck)) ps_unset_search(ps_, kCheck);
  fsg_model_t* old = ps_get_fsg(ps_, n.constData());
  if (old) {
    fsg_model_retain(old);
    ps_unset_search(ps_, n.constData());
  }
  const int set = ps_set_fsg(ps_, n.constData(), fsg);
  if (set < 0 && old && ps_set_fsg(ps_, n.constData(), old) >= 0) ps_set_search(ps_, n.constData());
  if (old) fsg_model_free(old);
  return activateSearch(n, set, error);
}

// After a grammar was handed to the decoder under `name` (setResult is what
// that call returned), makes it the active search.
bool SphinxEngine::activateSearch(const QByteArray& name, int setResult, QString* error) {
  if (setResult < 0) {
    if (error) *error = QStringLiteral("the grammar could not be compiled");
    return false;
  }
  if (ps_set_search(ps_, name.constData()) < 0) {
    if (error) *error = QStringLiteral("the grammar could not be activated");
    return false;
  }
  search_ = name;
  return true;
}

SphinxHypothesis SphinxEngine::decodeWholeWith(fsg_model_s* fsg, const int16_t* samples, size_t count) {
  abortUtterance();
  SphinxHypothesis h;
  if (ps_set_fsg(ps_, kCheck, fsg) >= 0 && ps_set_search(ps_, kCheck) >= 0) h = decodeWhole(samples, count);
  if (!search_.isEmpty()) ps_set_search(ps_, search_.constData());
  return h;
}

logmath_s* SphinxEngine::logmath() const { return ps_get_logmath(ps_); }

double SphinxEngine::languageWeight() const { return cmd_ln_float32_r(ps_get_config(ps_), "-lw"); }

bool SphinxEngine::startUtterance() {
  if (inUtterance_) return true;
  if (ps_start_utt(ps_) < 0) return false;
  inUtterance_ = true;
  return true;
}

int SphinxEngine::floorFor(const int16_t* block, size_t count) {
  // The loudest level fades by half in about ten seconds, so that a quieter
  // voice after a loud one soon gets a floor of its own.
  constexpr double kFade = 0.99930709;  // 0.5 ^ (1 / 1000 blocks)
  double energy = 0;
  for (size_t i = 0; i < count; ++i) energy += double(block[i]) * block[i];
  loudest_ = std::max(loudest_ * kFade, std::sqrt(energy / double(std::max<size_t>(1, count))));
  // Uniform noise in [-a, a] has an RMS of a / sqrt(3).
  return int(loudest_ * floorRatio_ * std::sqrt(3.0));
}

const int16_t* SphinxEngine::withNoiseFloor(const int16_t* samples, size_t count) {
  if (floorRatio_ <= 0) return samples;
  // Uniform noise from a fixed-seed generator, so that the same sound always
  // decodes the same way. Only where there is sound at all: stretches of
  // pure digital silence stay silent, so that the speech detector still
  // hears the start and the end of an utterance there.
  buffer_.assign(samples, samples + count);
  constexpr size_t kBlock = 160;  // 10 ms
  for (size_t at = 0; at < count; at += kBlock) {
    const size_t end = std::min(count, at + kBlock);
    const int peak = floorFor(buffer_.data() + at, end - at);
    bool silent = true;
    for (size_t i = at; i < end && silent; ++i) silent = buffer_[i] == 0;
    if (silent || peak < 1) continue;
    const uint32_t span = uint32_t(2 * peak + 1);
    for (size_t i = at; i < end; ++i) {
      noiseState_ = noiseState_ * 1664525u + 1013904223u;
      const int noise = int((noiseState_ >> 8) % span) - peak;
      buffer_[i] = int16_t(std::clamp(int(buffer_[i]) + noise, -32768, 32767));
    }
  }
  return buffer_.data();
}

bool SphinxEngine::process(const int16_t* samples, size_t count, bool search) {
  if (!inUtterance_) return false;
  samples = withNoiseFloor(samples, count);
  return ps_process_raw(ps_, samples, count, search ? FALSE : TRUE, FALSE) >= 0;
}

bool SphinxEngine::inSpeech() const { return inUtterance_ && ps_get_in_speech(ps_); }

SphinxHypothesis SphinxEngine::decodeWhole(const int16_t* samples, size_t count) {
  abortUtterance();
  if (!startUtterance()) return {};
  samples = withNoiseFloor(samples, count);
  ps_process_raw(ps_, samples, count, FALSE, TRUE);
  return endUtterance(false);
}

SphinxHypothesis SphinxEngine::endUtterance(bool posterior) {
  SphinxHypothesis h;
  if (!inUtterance_) return h;
  ps_end_utt(ps_);
  inUtterance_ = false;
  int32 score = 0;
  const char* hyp = ps_get_hyp(ps_, &score);
  if (!hyp) return h;
  h.score = score;
  for (ps_seg_t* seg = ps_seg_iter(ps_); seg; seg = ps_seg_next(seg)) {
    const char* w = ps_seg_word(seg);
    int sf = 0, ef = 0;
    ps_seg_frames(seg, &sf, &ef);
    h.frames = std::max(h.frames, ef + 1);
    int32 ascr = 0, lscr = 0, lback = 0;
    ps_seg_prob(seg, &ascr, &lscr, &lback);
    h.acoustic += ascr;
    if (!isFiller(w)) h.words << baseWord(w);
  }
  if (posterior) {
    const int32 prob = ps_get_prob(ps_);
    logmath_t* lmath = ps_get_logmath(ps_);
    h.posterior = std::clamp(logmath_exp(lmath, prob), 0.0, 1.0);
  }
  return h;
}

void SphinxEngine::abortUtterance() {
  if (!inUtterance_) return;
  ps_end_utt(ps_);
  inUtterance_ = false;
}

}  // namespace agent
