#include "agent/Pronunciation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <array>
#include <utility>

#include "agent/Synthesizer.h"

namespace agent {
namespace {

// IPA symbols (longest first where one is a prefix of another) and the
// model's phones. Stress and length marks are dropped before the look-up
// except where the length tells the vowel apart.
struct Map {
  const char16_t* ipa;
  const char* phones;
};

constexpr std::array kMap{
    Map{u"aɪ", "AY"}, Map{u"aʊ", "AW"}, Map{u"eɪ", "EY"}, Map{u"oʊ", "OW"}, Map{u"əʊ", "OW"},
    Map{u"ɔɪ", "OY"}, Map{u"tʃ", "CH"}, Map{u"dʒ", "JH"}, Map{u"ɜː", "ER"}, Map{u"ɑː", "AA"},
    Map{u"ɔː", "AO"}, Map{u"oː", "AO"}, Map{u"iː", "IY"}, Map{u"uː", "UW"}, Map{u"ɪə", "IH R"},
    Map{u"eə", "EH R"}, Map{u"ʊə", "UH R"},
    Map{u"ɚ", "ER"},  Map{u"ɝ", "ER"},  Map{u"ɜ", "ER"},  Map{u"ɑ", "AA"},  Map{u"ɒ", "AA"},
    Map{u"a", "AA"},  Map{u"æ", "AE"},  Map{u"ʌ", "AH"},  Map{u"ə", "AH"},  Map{u"ɐ", "AH"},
    Map{u"ɔ", "AO"},  Map{u"o", "OW"},  Map{u"ɛ", "EH"},  Map{u"e", "EH"},  Map{u"ɪ", "IH"},
    Map{u"ᵻ", "IH"},  Map{u"i", "IY"},  Map{u"ʊ", "UH"},  Map{u"u", "UW"},  Map{u"y", "UW"},
    Map{u"b", "B"},   Map{u"d", "D"},   Map{u"ð", "DH"},  Map{u"f", "F"},   Map{u"ɡ", "G"},
    Map{u"g", "G"},   Map{u"h", "HH"},  Map{u"k", "K"},   Map{u"l", "L"},   Map{u"ɫ", "L"},
    Map{u"m", "M"},   Map{u"n", "N"},   Map{u"ŋ", "NG"},  Map{u"p", "P"},   Map{u"ɹ", "R"},
    Map{u"r", "R"},   Map{u"ɾ", "T"},   Map{u"ʔ", "T"},   Map{u"s", "S"},   Map{u"ʃ", "SH"},
    Map{u"t", "T"},   Map{u"θ", "TH"},  Map{u"v", "V"},   Map{u"w", "W"},   Map{u"ʍ", "W"},
    Map{u"j", "Y"},   Map{u"z", "Z"},   Map{u"ʒ", "ZH"},  Map{u"x", "K"},   Map{u"ç", "HH"},
    Map{u"ɬ", "L"},   Map{u"ɣ", "G"},   Map{u"β", "B"},   Map{u"ɲ", "N Y"}, Map{u"ʎ", "L Y"},
};

bool ignored(QChar c) {
  // Stress, syllable and tie marks, combining diacritics (syllabic, dental…).
  if (c == QChar(0x02C8) || c == QChar(0x02CC) || c == u'-' || c == u'\'' || c == u'.' ||
      c == QChar(0x203F) || c == QChar(0x0361) || c == u'|')
    return true;
  return c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_Enclosing;
}

// A word that can stand in a line of the cache file.
bool storable(const QString& word) {
  return !word.contains(u'\t') && !word.contains(u'\n') && !word.contains(u'\r');
}

}  // namespace

QString Pronunciation::ipaToPhones(const QString& ipaIn) {
  // Keep the length mark (ː) so that the long vowels match first; drop the
  // rest of the marks.
  QString ipa;
  for (QChar c : ipaIn)
    if (!ignored(c)) ipa += c;
  QStringList out;
  int i = 0;
  const int n = int(ipa.size());
  while (i < n) {
    if (ipa[i].isSpace() || ipa[i] == QChar(0x02D0)) {
      ++i;
      continue;
    }
    bool found = false;
    for (const Map& m : kMap) {
      const QString key = QString::fromUtf16(m.ipa);
      if (ipa.mid(i, key.size()) == key) {
        const QString phones = QString::fromLatin1(m.phones);
        // "ɜːɹ" and "ɚɹ": the r is already in ER.
        if (phones == u"R" && !out.isEmpty() && out.back() == u"ER") {
        } else {
          out << phones.split(u' ');
        }
        i += int(key.size());
        found = true;
        break;
      }
    }
    if (!found) ++i;  // a symbol the model has no phone for
  }
  return out.join(u' ');
}

QStringList Pronunciation::ipaFor(const QStringList& words, const QString& voice) {
  if (words.isEmpty()) return {};
  QStringList out = Synthesizer::instance().ipaFor(words, voice);
  while (out.size() < words.size()) out << QString();
  return out;
}

QStringList Pronunciation::phonesFor(const QStringList& words) {
  QStringList out;
  for (const QString& ipa : ipaFor(words)) out << ipaToPhones(ipa);
  return out;
}

PronunciationCache::PronunciationCache(QString path) : path_(std::move(path)) {}

QString PronunciationCache::defaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
         QStringLiteral("/kelmori/pronunciations.tsv");
}

void PronunciationCache::load() {
  loaded_ = true;
  version_ = Synthesizer::instance().engineVersion();
  if (path_.isEmpty()) return;
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) return;
  const QByteArray all = f.readAll();
  for (const QByteArray& line : all.split('\n')) {
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() != 3 || fields[0].isEmpty()) continue;  // damaged or foreign: skipped
    if (QString::fromUtf8(fields[1]) != version_) continue;
    ipa_.insert(QString::fromUtf8(fields[0]), QString::fromUtf8(fields[2]));
  }
}

bool PronunciationCache::save() const {
  if (path_.isEmpty()) return false;
  QDir().mkpath(QFileInfo(path_).absolutePath());
  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly)) return false;
  QByteArray text;
  const QByteArray version = version_.toUtf8();
  for (auto it = ipa_.cbegin(); it != ipa_.cend(); ++it)
    text += it.key().toUtf8() + '\t' + version + '\t' + it.value().toUtf8() + '\n';
  f.write(text);
  return f.commit();
}

QStringList PronunciationCache::phonesFor(const QStringList& words) {
  if (!loaded_) load();
  QStringList todo;
  for (const QString& w : words) {
    // A word that cannot stand in a line of the file is computed each time.
    if (!storable(w) || !ipa_.contains(w)) todo << w;
  }
  todo.removeDuplicates();
  computed_ = int(todo.size());
  QHash<QString, QString> fresh;
  if (!todo.isEmpty()) {
    const QStringList ipa = Pronunciation::ipaFor(todo);
    bool added = false;
    for (qsizetype i = 0; i < todo.size(); ++i) {
      fresh.insert(todo[i], ipa.value(i));
      const QString& w = todo[i];
      if (!storable(w) || !storable(ipa.value(i))) continue;
      ipa_.insert(w, ipa.value(i));
      added = true;
    }
    if (added) save();
  }
  QStringList out;
  out.reserve(words.size());
  for (const QString& w : words) out << Pronunciation::ipaToPhones(fresh.contains(w) ? fresh.value(w) : ipa_.value(w));
  return out;
}

}  // namespace agent
