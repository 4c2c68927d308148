// Reading dictation dictionaries and importing them into the user's own.
#include "agent/Lexicon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <bitset>
#include <stdexcept>

#include "agent/SphinxEngine.h"

namespace agent {
namespace {

constexpr int kMaxWordLength = 64;
// Far more than the pronunciation of any word has.
constexpr int kMaxPhones = 64;
// A line longer than any word with its pronunciation can be; such a line is
// an error without being taken apart.
constexpr int kMaxLineLength = 1024;
// Lines in error that an import names (the rest are only counted).
constexpr int kMaxProblems = 100;

// Works on UTF-16 units, so a character stored as a surrogate pair is refused as well: isPrint()
// is false for each half. An empty word would pass, but parseLine takes its fields only from
// non-blank runs.
bool wordCharactersOk(const QString& word) {
  for (const QChar c : word) {
    // "(" and ")" name further pronunciations in the model's dictionary.
    if (c.isSpace() || !c.isPrint() || c == u'(' || c == u')') return false;
  }
  return true;
}

QByteArray readWhole(const QString& path, bool* ok) {
  QFile f(path);
  *ok = false;
  // isFile() turns away folders and missing paths before open(). The empty result means nothing by
  // itself: an empty file gives the same bytes, and only *ok tells the two apart.
  if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return {};
  if (f.size() > Lexicon::kMaxDictionaryBytes) return {};
  // Asks for one byte more than the limit, so a file that grew after the size() check is still
  // noticed and refused instead of being cut off in silence.
  QByteArray bytes = f.read(Lexicon::kMaxDictionaryBytes + 1);
  if (bytes.size() > Lexicon::kMaxDictionaryBytes || f.error() != QFileDevice::NoError) return {};
  *ok = true;
  return bytes;
}

// A phone of one or two ASCII letters (any case) as a number, else -1.
int phoneKey(QStringView p) {
  if (p.isEmpty() || p.size() > 2) return -1;
  int key = 0;
  for (const QChar c : p) {
    const char16_t u = c.unicode();
    if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))) return -1;
    // Base 32 with A as 1, the case bit cleared first: "AH" and "ah" both give 1 * 32 + 8 = 40.
    // The highest key, "ZZ", is 26 * 32 + 26 = 858, which fits the 1024 bits of knownPhones. As no
    // letter counts as 0, one letter never shares a key with two.
    key = key * 32 + ((u & ~0x20) - u'A' + 1);
  }
  return key;
}

// The model's phones but silence, by phoneKey.
const std::bitset<1024>& knownPhones() {
  // Built once, on the first call. SIL has to be left out: with three letters its key is -1, which
  // as a size_t lies outside the set and would make set() throw.
  static const std::bitset<1024> known = [] {
    std::bitset<1024> k;
    for (const QString& p : SphinxEngine::modelPhones())
      if (p != u"SIL") k.set(size_t(phoneKey(p)));
    return k;
  }();
  return known;
}

QString megabytes(qint64 bytes) { return QString::number(bytes / (1024 * 1024)); }

}  // namespace

QString Lexicon::userDictionaryPath(const QString& programFolder) {
  return QDir(programFolder).filePath(QStringLiteral("userwords.lex"));
}

// The outputs are cleared first and filled only after every check has passed, so a refused line
// leaves both empty. *why is written only on failure.
bool Lexicon::parseLine(const QString& line, QString* word, QString* phones, QString* why) {
  word->clear();
  phones->clear();
  const QString text = line.trimmed();
  if (text.isEmpty() || text.startsWith(u'#') || text.startsWith(u';')) return true;
  if (text.size() > kMaxLineLength) {
    *why = QStringLiteral("the line is longer than %1 characters").arg(kMaxLineLength);
    return false;
  }
  // The fields are views into text, so text has to stay alive and unchanged while they are in use.
  QList<QStringView> fields;
  for (qsizetype at = 0; at < text.size();) {
    while (at < text.size() && text[at].isSpace()) ++at;
    const qsizetype from = at;
    while (at < text.size() && !text[at].isSpace()) ++at;
    if (at > from) fields << QStringView(text).mid(from, at - from);
  }
  // There is at least one field here, as text is trimmed and not empty.
  const QString w = fields.first().toString();
  if (w.size() > kMaxWordLength) {
    *why = QStringLiteral("the word is longer than %1 characters").arg(kMaxWordLength);
    return false;
  }
  if (!wordCharactersOk(w)) {
    *why = QStringLiteral("the word \"%1\" holds a character a word cannot have").arg(w);
    return false;
  }
  if (fields.size() < 2) {
    *why = QStringLiteral("the word \"%1\" has no pronunciation").arg(w);
    return false;
  }
  if (fields.size() - 1 > kMaxPhones) {
    *why = QStringLiteral("the pronunciation of \"%1\" has more than %2 phones").arg(w).arg(kMaxPhones);
    return false;
  }
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 1; i < fields.size(); ++i) {
    QStringView p = fields[i];
    // Takes off one stress digit, so "AH0" becomes "AH". A lone "0" is kept whole and "AH3" keeps
    // its digit; both then fail as unknown phones, and the message quotes the field as it was
    // written.
    if (p.size() > 1 && (p.back() == u'0' || p.back() == u'1' || p.back() == u'2')) p.chop(1);
    const int key = phoneKey(p);
    // The sign is tested first, because -1 turned into a size_t would make test() throw.
    if (key < 0 || !knownPhones().test(size_t(key))) {
      *why = QStringLiteral("unknown phone \"%1\" in the pronunciation of \"%2\"").arg(fields[i], w);
      return false;
    }
    if (!out.isEmpty()) out += u' ';
    // Phones are stored in upper case with single spaces, whatever the line had: "zantor z  ae1 n"
    // gives "Z AE N".
    out += p.toString().toUpper();
  }
  *word = w;
  *phones = out;
  return true;
}

// Entries keep the order of the file, repeats included; importFile sorts those out. When the file
// cannot be read, *import is left as it was.
LexiconWords Lexicon::read(const QString& path, LexiconImport* import) {
  LexiconWords words;
  bool ok = false;
  const QByteArray bytes = readWhole(path, &ok);
  if (!ok) return words;
  // Line by line: a large file is never held twice over as text.
  qsizetype at = 0;
  for (int n = 0; at < bytes.size(); ++n) {
    qsizetype end = bytes.indexOf('\n', at);
    if (end < 0) end = bytes.size();
    const QString line = QString::fromUtf8(bytes.constData() + at, end - at);
    // Steps over the newline. After a last line without one, this lands past the end and the loop
    // stops. A carriage return before the newline goes with the trimming in parseLine.
    at = end + 1;
    QString w, p, why;
    if (!parseLine(line, &w, &p, &why)) {
      if (import) {
        ++import->errors;
        if (import->problems.size() < kMaxProblems) import->problems << QStringLiteral("line %1: %2").arg(n + 1).arg(why);
      }
      continue;
    }
    if (!w.isEmpty()) words.emplace_back(w, p);
  }
  return words;
}

LexiconImport Lexicon::importFile(const QString& lexFile, const QString& userDictionary, LexiconWords* added) {
  if (added) added->clear();
  // Every refusal comes before anything is written: the user dictionary
  // never shrinks, and never grows past what it can be read back with.
  const QFileInfo info(lexFile);
  if (info.isFile() && info.size() > kMaxImportBytes)
    throw std::runtime_error(QStringLiteral("the dictionary \"%1\" is larger than %2 MB")
                                 .arg(lexFile, megabytes(kMaxImportBytes))
                                 .toStdString());
  bool ok = false;
  // Only the verdict matters here. read() gives an empty list for an unreadable file as well as
  // for one without words, so it could not tell the caller about the failure.
  readWhole(lexFile, &ok);
  if (!ok) throw std::runtime_error(QStringLiteral("the dictionary \"%1\" cannot be read").arg(lexFile).toStdString());
  if (QFileInfo::exists(userDictionary)) {
    // A missing user dictionary is fine, as on a first import. One that exists but cannot be read
    // would look empty to read(), and the rewrite below would then replace it with the new words
    // alone.
    readWhole(userDictionary, &ok);
    if (!ok)
      throw std::runtime_error(QStringLiteral("the user dictionary \"%1\" cannot be read whole (at most %2 MB)")
                                   .arg(userDictionary, megabytes(kMaxDictionaryBytes))
                                   .toStdString());
  }
  LexiconImport result;
  const LexiconWords incoming = read(lexFile, &result);
  const LexiconWords have = read(userDictionary);
  QSet<QString> known;
  for (const auto& entry : have) known.insert(entry.first);
  LexiconWords fresh;
  for (const auto& entry : incoming) {
    // The first entry for a word wins, and case counts. With "kelmori" already known, a file
    // listing kelmori, zantor, zantor gives one loaded and two skipped; a pronunciation that
    // differs does not replace the old one.
    if (known.contains(entry.first)) {
      ++result.skipped;
      continue;
    }
    known.insert(entry.first);
    fresh.push_back(entry);
  }
  // With no new word the user dictionary is not touched at all.
  if (!fresh.empty()) {
    QByteArray text;
    for (const auto& [w, p] : have) text += w.toUtf8() + ' ' + p.toUtf8() + '\n';
    for (const auto& [w, p] : fresh) text += w.toUtf8() + ' ' + p.toUtf8() + '\n';
    if (text.size() > kMaxDictionaryBytes)
      throw std::runtime_error(QStringLiteral("the user dictionary would grow past %1 MB with these words")
                                   .arg(megabytes(kMaxDictionaryBytes))
                                   .toStdString());
    // QSaveFile writes to a temporary file and puts it in place only in commit(). If any of the
    // three steps fails, the old dictionary stays as it was.
    QSaveFile out(userDictionary);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
      throw std::runtime_error(
          QStringLiteral("the user dictionary \"%1\" cannot be written").arg(userDictionary).toStdString());
  }
  // Must come before the move below, which takes the entries out of fresh.
  result.loaded = int(fresh.size());
  if (added) *added = std::move(fresh);
  return result;
}

}  // namespace agent
