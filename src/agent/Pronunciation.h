#pragma once
// Pronunciations for words the recogniser's dictionary lacks: espeak-ng says
// how it would speak the word (IPA), and the IPA is mapped to the acoustic
// model's phone set (the ARPAbet-like phones of the CMU dictionary).
#include <QString>
#include <QStringList>

namespace agent {

class Pronunciation {
 public:
  // Maps espeak-ng's IPA for one word (or several, blank-separated: they
  // become one pronunciation) to phones, e.g. "kˈɛlmoːɹə" → "K EH L M AO R AH".
  // Returns "" when nothing could be mapped.
  static QString ipaToPhones(const QString& ipa);

  // espeak-ng's IPA for each word (one espeak-ng run for the whole list).
  // An entry is "" where espeak-ng gave nothing. `voice` is espeak-ng's
  // voice name.
  static QStringList ipaFor(const QStringList& words, const QString& voice = QStringLiteral("en-us"));

  // ipaFor() then ipaToPhones(), one entry per word ("" where none).
  static QStringList phonesFor(const QStringList& words);
};

}  // namespace agent
