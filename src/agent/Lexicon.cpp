// Reading dictation dictionaries and importing them into the user's own.
#include "agent/Lexicon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <stdexcept>

#include "agent/SphinxEngine.h"

namespace agent {
namespace {

constexpr int kMaxWordLength = 64;
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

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
  if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return {};
  if (f.size() > kMaxFileBytes) return {};
  *ok = true;
  return f.readAll();
}

}  // namespace

QString Lexicon::userDictionaryPath(const QString& programFolder) {
  return QDir(programFolder).filePath(QStringLiteral("userwords.lex"));
}

bool Lexicon::parseLine(const QString& line, QString* word, QString* phones, QString* why) {
  word->clear();
  phones->clear();
  const QString text = line.trimmed();
  if (text.isEmpty() || text.startsWith(u'#') || text.startsWith(u';')) return true;
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  const QStringList fields = text.split(blanks, Qt::SkipEmptyParts);
  const QString w = fields.first();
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
  static const QStringList known = [] {
    QStringList k = SphinxEngine::modelPhones();
    k.removeAll(QStringLiteral("SIL"));
    return k;
  }();
  QStringList out;
  for (qsizetype i = 1; i < fields.size(); ++i) {
    QString p = fields[i].toUpper();
    if (p.size() > 1 && (p.back() == u'0' || p.back() == u'1' || p.back() == u'2')) p.chop(1);
    if (!known.contains(p)) {
      *why = QStringLiteral("unknown phone \"%1\" in the pronunciation of \"%2\"").arg(fields[i], w);
      return false;
    }
    out << p;
  }
  *word = w;
  *phones = out.join(u' ');
  return true;
}

LexiconWords Lexicon::read(const QString& path, LexiconImport* import) {
  LexiconWords words;
  bool ok = false;
  const QByteArray bytes = readWhole(path, &ok);
  if (!ok) return words;
  const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
  for (int n = 0; n < lines.size(); ++n) {
    QString w, p, why;
    if (!parseLine(lines[n], &w, &p, &why)) {
      if (import) {
        ++import->errors;
        import->problems << QStringLiteral("line %1: %2").arg(n + 1).arg(why);
      }
      continue;
    }
    if (!w.isEmpty()) words.emplace_back(w, p);
  }
  return words;
}

LexiconImport Lexicon::importFile(const QString& lexFile, const QString& userDictionary, LexiconWords* added) {
  if (added) added->clear();
  bool ok = false;
  readWhole(lexFile, &ok);
  if (!ok) throw std::runtime_error(QStringLiteral("the dictionary \"%1\" cannot be read").arg(lexFile).toStdString());
  LexiconImport result;
  const LexiconWords incoming = read(lexFile, &result);
  const LexiconWords have = read(userDictionary);
  QSet<QString> known;
  for (const auto& entry : have) known.insert(entry.first);
  LexiconWords fresh;
  for (const auto& entry : incoming) {
    if (known.contains(entry.first)) {
      ++result.skipped;
      continue;
    }
    known.insert(entry.first);
    fresh.push_back(entry);
  }
  if (!fresh.empty()) {
    QByteArray text;
    for (const auto& [w, p] : have) text += w.toUtf8() + ' ' + p.toUtf8() + '\n';
    for (const auto& [w, p] : fresh) text += w.toUtf8() + ' ' + p.toUtf8() + '\n';
    QSaveFile out(userDictionary);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
      throw std::runtime_error(
          QStringLiteral("the user dictionary \"%1\" cannot be written").arg(userDictionary).toStdString());
  }
  result.loaded = int(fresh.size());
  if (added) *added = std::move(fresh);
  return result;
}

}  // namespace agent
