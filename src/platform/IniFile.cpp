#include "platform/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  long long mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  FileStamp s;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return s;
}

struct Section {
  QString name;
  int header = -1;                // line of "[name]"; -1 for keys before any section
  int last = -1;                  // last line that belongs to the section
  QHash<QString, int> keyLine;    // lower-case key -> line (first occurrence)
  QStringList keyOrder;           // keys as written, file order
};

struct Parsed {
  std::vector<QString> lines;
  std::vector<Section> sections;
  QHash<QString, int> sectionIndex;  // lower-case name -> first section with it
};

bool sectionHeader(const QString& line, QString* name) {
  const QString t = line.trimmed();
  if (!t.startsWith(u'[')) return false;
  const int close = t.indexOf(u']');
  if (close < 0) return false;
  *name = t.mid(1, close - 1).trimmed();
  return true;
}

bool keyLine(const QString& line, QString* key, QString* value) {
  const QString t = line.trimmed();
  if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#')) return false;
  const int eq = line.indexOf(u'=');
  if (eq < 0) return false;
  *key = line.left(eq).trimmed();
  if (key->isEmpty()) return false;
  if (value) *value = line.mid(eq + 1);
  return true;
}

void index(Parsed& p) {
  p.sections.clear();
  p.sectionIndex.clear();
  Section* cur = nullptr;
  for (int i = 0; i < static_cast<int>(p.lines.size()); ++i) {
    const QString& line = p.lines[i];
    QString name;
    if (sectionHeader(line, &name)) {
      p.sections.push_back(Section{name, i, i, {}, {}});
      cur = &p.sections.back();
      p.sectionIndex.insert(name.toLower(), static_cast<int>(p.sections.size()) - 1);  // re-fixed below
      continue;
    }
    if (!cur) continue;  // keys before the first section are not reachable
    QString key;
    if (keyLine(line, &key, nullptr)) {
      const QString lower = key.toLower();
      if (!cur->keyLine.contains(lower)) {
        cur->keyLine.insert(lower, i);
        cur->keyOrder.append(key);
      }
    }
    if (!line.trimmed().isEmpty()) cur->last = i;
  }
  // The first section of a name wins, as with the system's profile functions.
  p.sectionIndex.clear();
  for (int s = static_cast<int>(p.sections.size()) - 1; s >= 0; --s)
    p.sectionIndex.insert(p.sections[s].name.toLower(), s);
}

std::shared_ptr<const Parsed> parseBytes(const QByteArray& bytes) {
  auto p = std::make_shared<Parsed>();
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) text = QString::fromLatin1(bytes);  // older files in a single-byte code page
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  const QStringList raw = text.split(u'\n');
  p->lines.reserve(raw.size());
  for (int i = 0; i < raw.size(); ++i) {
    QString l = raw[i];
    if (l.endsWith(u'\r')) l.chop(1);
    if (i == raw.size() - 1 && l.isEmpty()) break;  // the final line end
    p->lines.push_back(std::move(l));
  }
  index(*p);
  return p;
}

struct CacheEntry {
  FileStamp stamp;
  std::shared_ptr<const Parsed> parsed;
};

QMutex& cacheMutex() {
  static QMutex m;
  return m;
}
QHash<QString, CacheEntry>& cache() {
  static QHash<QString, CacheEntry> c;
  return c;
}

// The current parse of the file, or an empty parse when it does not exist.
std::shared_ptr<const Parsed> load(const QString& path, bool* exists = nullptr) {
  QMutexLocker lock(&cacheMutex());
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto before = stampOf(path);
    if (!before) {
      cache().remove(path);
      if (exists) *exists = false;
      return std::make_shared<Parsed>();
    }
    auto it = cache().constFind(path);
    if (it != cache().constEnd() && it->stamp == *before) {
      if (exists) *exists = true;
      return it->parsed;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) break;
    const QByteArray bytes = f.readAll();
    f.close();
    const auto after = stampOf(path);
    if (!after || !(*after == *before)) continue;  // changed while we read it
    auto parsed = parseBytes(bytes);
    cache().insert(path, CacheEntry{*after, parsed});
    if (exists) *exists = true;
    return parsed;
  }
  if (exists) *exists = stampOf(path).has_value();
  return std::make_shared<Parsed>();
}

void writeAll(int fd, const QByteArray& data, const QString& path) {
  const char* p = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IniError(QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))).toStdString());
    }
    p += n;
    left -= n;
  }
}

// A writer killed between creating its temporary file and renaming it leaves
// the temporary behind; such leftovers older than a minute are removed (a
// younger one may belong to a writer still at work).
void removeStaleTemporaries(const QString& path) {
  const QFileInfo target(path);
  const QString prefix = target.fileName() + u'.';
  const QDir dir = target.absoluteDir();
  const QDateTime cutoff = QDateTime::currentDateTime().addSecs(-60);
  for (const QFileInfo& f : dir.entryInfoList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden)) {
    if (f.lastModified() < cutoff) QFile::remove(f.absoluteFilePath());
  }
}

// Replaces the file by the given lines: temporary file, fsync, rename.
void replaceFile(const QString& path, const std::vector<QString>& lines, unsigned createMode) {
  QByteArray data;
  for (const QString& l : lines) {
    data += l.toUtf8();
    data += "\r\n";
  }
  const QByteArray target = QFile::encodeName(path);
  mode_t mode = createMode;
  struct stat st {};
  if (::stat(target.constData(), &st) == 0) mode = st.st_mode & 07777;

  QByteArray tmpl = target + ".XXXXXX";
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0)
    throw IniError(QStringLiteral("Cannot create a temporary file beside %1: %2")
                       .arg(path, QString::fromLocal8Bit(std::strerror(errno))).toStdString());
  try {
    ::fchmod(fd, mode);
    writeAll(fd, data, path);
    if (::fsync(fd) != 0)
      throw IniError(QStringLiteral("Cannot flush %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))).toStdString());
  } catch (...) {
    ::close(fd);
    ::unlink(tmpl.constData());
    throw;
  }
  ::close(fd);
  if (::rename(tmpl.constData(), target.constData()) != 0) {
    const int err = errno;
    ::unlink(tmpl.constData());
    throw IniError(QStringLiteral("Cannot replace %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err))).toStdString());
  }
  removeStaleTemporaries(path);
  // Make the rename itself durable.
  QByteArray dir = target.left(target.lastIndexOf('/'));
  if (dir.isEmpty()) dir = ".";
  const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

void checkName(const QString& name, bool isSection) {
  IniFile::checkValue(name);
  if (name.trimmed().isEmpty()) throw IniError("An empty section or key name cannot be stored");
  if (isSection && name.contains(u']')) throw IniError(QStringLiteral("A section name cannot hold \"]\": %1").arg(name).toStdString());
  if (!isSection && (name.contains(u'=') || name.trimmed().startsWith(u'[')))
    throw IniError(QStringLiteral("A key name cannot hold \"=\" or start with \"[\": %1").arg(name).toStdString());
}

}  // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

void IniFile::checkValue(const QString& text) {
  if (text.contains(u'\r') || text.contains(u'\n'))
    throw IniError("A settings value cannot hold a line break");
  if (text.contains(QChar(0))) throw IniError("A settings value cannot hold a zero character");
}

void IniFile::clearCache() {
  QMutexLocker lock(&cacheMutex());
  cache().clear();
}

bool IniFile::exists() const { return stampOf(path_).has_value(); }

namespace {

std::optional<QString> valueIn(const Parsed& p, const QString& section, const QString& key) {
  const auto s = p.sectionIndex.constFind(section.trimmed().toLower());
  if (s == p.sectionIndex.constEnd()) return std::nullopt;
  const Section& sec = p.sections[*s];
  const auto k = sec.keyLine.constFind(key.trimmed().toLower());
  if (k == sec.keyLine.constEnd()) return std::nullopt;
  const QString& line = p.lines[*k];
  return line.mid(line.indexOf(u'=') + 1);
}

}  // namespace

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
  return valueIn(*load(path_), section, key);
}

QString IniFile::read(const QString& section, const QString& key) const {
  return value(section, key).value_or(NotFound);
}

IniFile::Snapshot IniFile::snapshot() const {
  Snapshot s;
  s.parsed_ = load(path_);
  return s;
}

std::optional<QString> IniFile::Snapshot::value(const QString& section, const QString& key) const {
  return valueIn(*static_cast<const Parsed*>(parsed_.get()), section, key);
}

QString IniFile::Snapshot::read(const QString& section, const QString& key) const {
  return value(section, key).value_or(NotFound);
}

QStringList IniFile::sections() const {
  const auto p = load(path_);
  QStringList out;
  for (const Section& s : p->sections) out.append(s.name);
  return out;
}

QStringList IniFile::keys(const QString& section) const {
  const auto p = load(path_);
  const auto s = p->sectionIndex.constFind(section.trimmed().toLower());
  if (s == p->sectionIndex.constEnd()) return {};
  return p->sections[*s].keyOrder;
}

void IniFile::write(const QString& section, const QString& key, const QString& value) {
  apply({Change{section, key, value}});
}

void IniFile::removeKey(const QString& section, const QString& key) {
  apply({Change{section, key, std::nullopt}});
}

void IniFile::apply(const std::vector<Change>& changes) {
  for (const Change& c : changes) {
    checkName(c.section, true);
    checkName(c.key, false);
    if (c.value) checkValue(*c.value);
  }
  // The changes are made on a linked list of the lines, so that a line put
  // in or taken out moves nothing: the kept index refers to lines by node
  // (an original line keeps its number as its node), and line numbers are
  // worked out once at the end. A batch of many new keys costs time in
  // proportion to the file, not to the file times the batch.
  Parsed work = *load(path_);  // lines are shared until changed
  std::vector<int> next(work.lines.size()), prev(work.lines.size());
  std::vector<QString>& text = work.lines;  // node -> text; new nodes are appended
  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    next[i] = i + 1;
    prev[i] = i - 1;
  }
  int head = text.empty() ? -1 : 0;
  int tail = static_cast<int>(text.size()) - 1;
  if (!text.empty()) next.back() = -1;
  auto newNode = [&](QString line) {
    text.push_back(std::move(line));
    next.push_back(-1);
    prev.push_back(-1);
    return static_cast<int>(text.size()) - 1;
  };
  auto linkAfter = [&](int node, int after) {  // after == -1: at the end
    if (after < 0) after = tail;
    prev[node] = after;
    next[node] = after < 0 ? head : next[after];
    if (after < 0) head = node;
    else next[after] = node;
    if (next[node] < 0) tail = node;
    else prev[next[node]] = node;
  };
  auto unlink = [&](int node) {
    if (prev[node] < 0) head = next[node];
    else next[prev[node]] = next[node];
    if (next[node] < 0) tail = prev[node];
    else prev[next[node]] = prev[node];
  };

  for (const Change& c : changes) {
    const QString secLower = c.section.trimmed().toLower();
    const QString keyLower = c.key.trimmed().toLower();
    auto s = work.sectionIndex.constFind(secLower);
    if (s == work.sectionIndex.constEnd()) {
      if (!c.value) continue;
      if (tail >= 0 && !text[tail].trimmed().isEmpty()) linkAfter(newNode(QString()), -1);
      const int header = newNode(QStringLiteral("[%1]").arg(c.section.trimmed()));
      linkAfter(header, -1);
      const int key = newNode(c.key.trimmed() + u'=' + *c.value);
      linkAfter(key, -1);
      Section sec{c.section.trimmed(), header, key, {}, {}};
      sec.keyLine.insert(keyLower, key);
      sec.keyOrder.append(c.key.trimmed());
      work.sections.push_back(std::move(sec));
      work.sectionIndex.insert(secLower, static_cast<int>(work.sections.size()) - 1);
      continue;
    }
    Section& sec = work.sections[*s];
    const auto k = sec.keyLine.constFind(keyLower);
    if (k != sec.keyLine.constEnd()) {
      const int line = *k;
      if (c.value) {
        const QString& old = text[line];
        text[line] = old.left(old.indexOf(u'=')).trimmed() + u'=' + *c.value;
        continue;
      }
      sec.keyLine.erase(k);
      for (int i = 0; i < sec.keyOrder.size(); ++i)
        if (sec.keyOrder[i].toLower() == keyLower) {
          sec.keyOrder.removeAt(i);
          break;
        }
      if (sec.last == line) sec.last = prev[line];  // the header at the earliest
      unlink(line);
      // A later duplicate of the removed key now becomes the one that counts.
      for (int i = sec.last == sec.header ? -1 : next[sec.header]; i >= 0; i = i == sec.last ? -1 : next[i]) {
        QString key;
        if (keyLine(text[i], &key, nullptr) && key.toLower() == keyLower) {
          sec.keyLine.insert(keyLower, i);
          sec.keyOrder.append(key);
          break;
        }
      }
    } else {
      if (!c.value) continue;
      const int at = newNode(c.key.trimmed() + u'=' + *c.value);
      linkAfter(at, sec.last);
      sec.last = at;
      sec.keyLine.insert(keyLower, at);
      sec.keyOrder.append(c.key.trimmed());
    }
  }

  // The lines in their order, and the index in line numbers again.
  std::vector<int> lineOf(text.size(), -1);
  std::vector<QString> lines;
  lines.reserve(text.size());
  bool moved = false;
  for (int i = head; i >= 0; i = next[i]) {
    lineOf[i] = static_cast<int>(lines.size());
    moved = moved || lineOf[i] != i;
    lines.push_back(std::move(text[i]));
  }
  moved = moved || lines.size() != text.size();
  work.lines = std::move(lines);
  for (Section& sec : work.sections) {
    if (!moved) break;
    sec.header = lineOf[sec.header];
    sec.last = lineOf[sec.last];
    for (auto it = sec.keyLine.begin(); it != sec.keyLine.end(); ++it) *it = lineOf[*it];
  }
  replaceFile(path_, work.lines, createMode_);
  // Keep the parse we just wrote.
  if (const auto stamp = stampOf(path_)) {
    auto parsed = std::make_shared<Parsed>(std::move(work));
    QMutexLocker lock(&cacheMutex());
    cache().insert(path_, CacheEntry{*stamp, std::move(parsed)});
  }
}

void IniFile::removeSection(const QString& section) {
  auto current = load(path_);
  const auto s = current->sectionIndex.constFind(section.trimmed().toLower());
  if (s == current->sectionIndex.constEnd()) return;
  const Section& sec = current->sections[*s];
  std::vector<QString> lines = current->lines;
  int end = static_cast<int>(lines.size());
  if (*s + 1 < static_cast<int>(current->sections.size())) end = current->sections[*s + 1].header;
  lines.erase(lines.begin() + sec.header, lines.begin() + end);
  replaceFile(path_, lines, createMode_);
  IniFile::clearCache();
}

}  // namespace platform
