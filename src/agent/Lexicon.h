#pragma once
// Dictation dictionaries: words the user teaches the dictation recogniser.
//
// A dictionary file (".lex") holds one word per line followed by its
// pronunciation in the recogniser's phone set, the format of the speech
// model's own dictionary:
//
//   kelmori K EH L M AO R IY
//   zantor  Z AE N T AO R
//
// Blank lines and lines starting with "#" or ";" are comments. Stress marks
// on vowels ("AH0", "EY1") are accepted and dropped. Imported words are kept
// in the user dictionary in the program folder (same format), which the
// dictation recogniser loads at every start, so they survive a restart.
#include <QString>
#include <QtGlobal>
#include <QStringList>
#include <utility>
#include <vector>

namespace agent {

using LexiconWords = std::vector<std::pair<QString, QString>>;  // word, phones

struct LexiconImport {
  int loaded = 0;   // new words now in the user dictionary
  int skipped = 0;  // words it had already (or that the file repeats)
  int errors = 0;   // lines that are no word with a pronunciation
  QStringList problems;  // "line 4: unknown phone \"QQ\"", one per error
};

class Lexicon {
 public:
  // The largest ".lex" file one import takes, and the largest the user
  // dictionary may grow to (it is read whole at every dictation start).
  static constexpr qint64 kMaxImportBytes = 16 * 1024 * 1024;
  static constexpr qint64 kMaxDictionaryBytes = 32 * 1024 * 1024;

  // The user dictionary of a program folder.
  static QString userDictionaryPath(const QString& programFolder);

  // Reads a dictionary file; lines in error are left out (and counted in
  // *import when given; the first 100 are named). A missing file, or one
  // larger than kMaxDictionaryBytes, reads as empty.
  static LexiconWords read(const QString& path, LexiconImport* import = nullptr);

  // Imports a ".lex" file into the user dictionary: counts what was loaded,
  // skipped and in error, writes the grown dictionary whole (a reader never
  // sees half of it) and returns the new words in *added. Throws
  // std::runtime_error when the file is larger than kMaxImportBytes or cannot
  // be read, when the user dictionary cannot be read whole, when it would
  // grow past kMaxDictionaryBytes, or when it cannot be written (nothing is
  // changed then).
  static LexiconImport importFile(const QString& lexFile, const QString& userDictionary, LexiconWords* added);

  // One line's word and phones; false (with *why) when it is no entry.
  // Comments and blank lines give true with an empty word.
  static bool parseLine(const QString& line, QString* word, QString* phones, QString* why);
};

}  // namespace agent
