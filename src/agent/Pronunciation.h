#pragma once
// Pronunciations for words the recogniser's dictionary lacks: espeak-ng says
// how it would speak the word (IPA), and the IPA is mapped to the acoustic
// model's phone set (the ARPAbet-like phones of the CMU dictionary).
// espeak-ng runs in this process, on the synthesiser's worker (its one
// owner); what it said is kept in a cache file so that the next start with
// the same words asks it for none.
#include <QHash>
#include <QString>
#include <QStringList>

namespace agent {

class Pronunciation {
 public:
  // Maps espeak-ng's IPA for one word (or several, blank-separated: they
  // become one pronunciation) to phones, e.g. "kˈɛlmoːɹə" → "K EH L M AO R AH".
  // Returns "" when nothing could be mapped.
  static QString ipaToPhones(const QString& ipa);

  // espeak-ng's IPA for each word. An entry is "" where espeak-ng gave
  // nothing. `voice` is espeak-ng's voice name. Waits for the synthesiser's
  // worker: not for the window's thread.
  static QStringList ipaFor(const QStringList& words, const QString& voice = QStringLiteral("en-us"));

  // ipaFor() then ipaToPhones(), one entry per word ("" where none).
  static QStringList phonesFor(const QStringList& words);
};

// espeak-ng's pronunciations computed before, kept in a file of lines
// "word<TAB>espeak-ng version<TAB>IPA". Lines of another espeak-ng version
// or that cannot be read are skipped (and left out when the file is written
// again); the file is replaced whole, never half-written.
class PronunciationCache {
 public:
  // `path` "": nothing is kept between runs.
  explicit PronunciationCache(QString path);
  // The user's cache file ($XDG_CACHE_HOME/kelmori/pronunciations.tsv).
  static QString defaultPath();

  // Pronunciation::phonesFor() for `words`, taking what the file knows and
  // asking espeak-ng for the rest (then writing the file again). Waits for
  // the synthesiser's worker: not for the window's thread.
  QStringList phonesFor(const QStringList& words);
  // How many words the last phonesFor() call had to ask espeak-ng for.
  int computedLastTime() const { return computed_; }

 private:
  void load();
  bool save() const;

  QString path_;
  QString version_;
  bool loaded_ = false;
  QHash<QString, QString> ipa_;  // word → IPA, of version_
  int computed_ = 0;
};

}  // namespace agent
