// The user dictionary "userwords.lex": read as far as it goes, changed word
// by word, written back whole without losing a line.
#include "agent/UserDictionary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <stdexcept>

#include "agent/SpeakerModel.h"
#include "platform/ReplaceFile.h"
#include "platform/SystemInfo.h"

namespace agent {

QString UserDictionary::userPath() {
  const QString place = SpeakerModel::place();
  if (place.isEmpty()) return Lexicon::userDictionaryPath(platform::programFolder());
  return place + QStringLiteral("userwords.lex");
}

UserDictionary UserDictionary::load(const QString& path) {
  UserDictionary d;
  const QFileInfo info(path);
  // A dangling symbolic link fails exists() yet is still a link, so it does not count as missing.
  // It goes on to the isFile() test and throws, and no caller takes it for an empty dictionary to
  // be saved over.
  if (!info.exists() && !info.isSymLink()) return d;
  QFile f(path);
  if (!info.isFile() || !f.open(QIODevice::ReadOnly))
    throw std::runtime_error(QStringLiteral("the dictionary \"%1\" cannot be read").arg(path).toStdString());
  if (f.size() > Lexicon::kMaxDictionaryBytes)
    throw std::runtime_error(QStringLiteral("the dictionary \"%1\" is larger than %2 MB")
                                 .arg(path)
                                 .arg(Lexicon::kMaxDictionaryBytes / (1024 * 1024))
                                 .toStdString());
  // One byte more than the limit is asked for, so a file that grew after the size() test above is
  // refused instead of being cut off silently.
  const QByteArray bytes = f.read(Lexicon::kMaxDictionaryBytes + 1);
  if (f.error() != QFileDevice::NoError || bytes.size() > Lexicon::kMaxDictionaryBytes)
    throw std::runtime_error(QStringLiteral("the dictionary \"%1\" cannot be read").arg(path).toStdString());
  // The 1-based line number where each word was first seen, needed to tell a repeat and to name
  // the earlier line in its message.
  QHash<QString, int> firstLine;
  qsizetype at = 0;
  for (int n = 1; at < bytes.size(); ++n) {
    qsizetype end = bytes.indexOf('\n', at);
    // A last line without a line feed ends at the end of the data; a file that does end in one
    // yields no extra empty line.
    if (end < 0) end = bytes.size();
    Line line;
    line.raw = bytes.mid(at, end - at);
    if (line.raw.endsWith('\r')) line.raw.chop(1);
    at = end + 1;
    QString word, phones, why;
    // Only the last branch fills word and phones. A bad line or a repeat is noted as a problem,
    // while a line that parses without a word is kept silently; all three stay in lines_ with an
    // empty word, which words() passes over.
    if (!Lexicon::parseLine(QString::fromUtf8(line.raw), &word, &phones, &why)) {
      d.problems_ << QStringLiteral("line %1: %2").arg(n).arg(why);
    } else if (!word.isEmpty() && firstLine.contains(word)) {
      d.problems_ << QStringLiteral("line %1: \"%2\" is already on line %3").arg(n).arg(word).arg(firstLine[word]);
    } else if (!word.isEmpty()) {
      firstLine.insert(word, n);
      line.word = word;
      line.phones = phones;
    }
    d.lines_.push_back(std::move(line));
  }
  return d;
}

LexiconWords UserDictionary::words() const {
  LexiconWords out;
  for (const Line& l : lines_)
    if (!l.word.isEmpty()) out.emplace_back(l.word, l.phones);
  return out;
}

QString UserDictionary::phonesOf(const QString& word) const {
  for (const Line& l : lines_)
    if (l.word == word) return l.phones;
  return {};
}

// Glues word and phones into one line and gives it to the parser load() uses, so what is accepted
// here reads back as the same word. The tests before that are there to give clearer messages.
bool UserDictionary::check(const QString& word, const QString& phones, QString* normal, QString* why) {
  const QString w = word.trimmed();
  if (w.isEmpty()) {
    *why = QStringLiteral("Type the word first.");
    return false;
  }
  for (const QChar c : w)
    if (c.isSpace()) {
      *why = QStringLiteral("\"%1\" is more than one word: add each word by itself.").arg(w);
      return false;
    }
  if (phones.trimmed().isEmpty()) {
    *why = QStringLiteral("\"%1\" has no pronunciation: type its sounds or press Suggest.").arg(w);
    return false;
  }
  QString parsedWord, parsedPhones, reason;
  // The parser may succeed and still find another word, or none, in the text. No reason is given
  // then, so the message is made here.
  if (!Lexicon::parseLine(w + u' ' + phones.simplified(), &parsedWord, &parsedPhones, &reason) ||
      parsedWord != w) {
    *why = reason.isEmpty() ? QStringLiteral("\"%1\" cannot be a word.").arg(w) : reason + u'.';
    why->replace(0, 1, why->at(0).toUpper());
    return false;
  }
  *normal = parsedPhones;
  return true;
}

// The new entry takes the place of the word's first line and its further lines are dropped: with
// lines for cat, dog, cat, setting cat leaves cat, dog. An unknown word goes to the end. Nothing
// is touched until check() has passed.
bool UserDictionary::set(const QString& word, const QString& phones, QString* why) {
  QString normal;
  if (!check(word, phones, &normal, why)) return false;
  const QString w = word.trimmed();
  Line line{(w + u' ' + normal).toUtf8(), w, normal};
  bool placed = false;
  std::vector<Line> kept;
  for (Line& l : lines_) {
    if (l.word == w || (l.word.isEmpty() && isRepeatOf(l, w))) {
      if (!placed) kept.push_back(line);
      placed = true;
      continue;
    }
    // Kept lines are moved out, so lines_ is not usable again until kept replaces it after the
    // loop.
    kept.push_back(std::move(l));
  }
  if (!placed) kept.push_back(std::move(line));
  lines_ = std::move(kept);
  return true;
}

bool UserDictionary::remove(const QString& word) {
  const size_t before = lines_.size();
  std::erase_if(lines_, [&](const Line& l) { return l.word == word || (l.word.isEmpty() && isRepeatOf(l, word)); });
  return lines_.size() != before;
}

// A kept line that is a further entry of `word` (a repeat the file had):
// it goes with the word, so that it never comes back in its place.
bool UserDictionary::isRepeatOf(const Line& line, const QString& word) {
  // load() leaves the word of a repeat empty, so the raw text has to be parsed again to learn
  // which word it belongs to.
  QString w, p, why;
  return Lexicon::parseLine(QString::fromUtf8(line.raw), &w, &p, &why) && w == word;
}

QByteArray UserDictionary::text() const {
  QByteArray out;
  for (const Line& l : lines_) out += l.raw + '\n';
  return out;
}

void UserDictionary::save(const QString& path) const {
  const QByteArray bytes = text();
  // load() refuses a file above this size, so one is never written; the throw comes before the old
  // file is touched.
  if (bytes.size() > Lexicon::kMaxDictionaryBytes)
    throw platform::ReplaceFileError(QStringLiteral("the dictionary would grow past %1 MB")
                                         .arg(Lexicon::kMaxDictionaryBytes / (1024 * 1024))
                                         .toStdString());
  QDir().mkpath(QFileInfo(path).absolutePath());
  platform::replaceFilePrivately(path, bytes);
}

namespace {

// Guards the map returned by known(); hold it for every access to that map.
QMutex noticeMutex;
QHash<QString, std::shared_ptr<const LexiconWords>>& known() {
  static QHash<QString, std::shared_ptr<const LexiconWords>> k;
  return k;
}

}  // namespace

UserDictionaryNotice& UserDictionaryNotice::instance() {
  static UserDictionaryNotice n;
  return n;
}

// The file is read without the lock, so a slow read does not hold up other threads. Two threads
// may then read the same file at once, which costs only time.
std::shared_ptr<const LexiconWords> UserDictionaryNotice::words(const QString& path) {
  {
    QMutexLocker l(&noticeMutex);
    if (auto it = known().find(path); it != known().end()) return it.value();
  }
  auto read = std::make_shared<const LexiconWords>(Lexicon::read(path));
  QMutexLocker l(&noticeMutex);
  // Looked up again because published() may have stored a list during the read; that one stays,
  // and the list just read is dropped.
  if (!known().contains(path)) known().insert(path, std::move(read));
  return known().value(path);
}

void UserDictionaryNotice::published(const QString& path, const LexiconWords& words) {
  {
    QMutexLocker l(&noticeMutex);
    // A new list replaces the pointer and the old list is not altered, so a thread still holding
    // the old one can go on reading it.
    known().insert(path, std::make_shared<const LexiconWords>(words));
  }
  // Raised after the lock is released: a directly connected slot may call words(), which takes the
  // same non-recursive mutex and would otherwise deadlock.
  emit instance().changed(path);
}

}  // namespace agent
