#include "platform/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <QWaitCondition>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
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
  // The bytes a line had in the file when they are not the UTF-8 form of its
  // text (a line in a single-byte code page); empty otherwise. A line that is
  // not changed is written back with these bytes, so its text never changes
  // by being decoded and encoded again.
  std::vector<QByteArray> raw;
  QByteArray bom;  // a UTF-8 byte order mark at the start, kept as it was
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

// Each line is read as UTF-8 where it is valid UTF-8, otherwise as Latin-1
// (older files, or a line pasted in from a single-byte code page): one such
// line does not change how the others read.
std::shared_ptr<const Parsed> parseBytes(const QByteArray& bytes) {
  auto p = std::make_shared<Parsed>();
  QByteArrayView body(bytes);
  if (body.startsWith("\xEF\xBB\xBF")) {
    p->bom = bytes.left(3);
    body = body.sliced(3);
  }
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  const QString whole = utf8.decode(body);
  if (!utf8.hasError()) {
    const QStringList split = whole.split(u'\n');
    p->lines.reserve(split.size());
    for (int i = 0; i < split.size(); ++i) {
      QString l = split[i];
      if (l.endsWith(u'\r')) l.chop(1);
      if (i == split.size() - 1 && l.isEmpty()) break;  // the final line end
      p->lines.push_back(std::move(l));
    }
    p->raw.resize(p->lines.size());
  } else {
    qsizetype start = 0;
    while (start < body.size()) {
      qsizetype end = body.indexOf('\n', start);
      const bool last = end < 0;
      if (last) end = body.size();
      QByteArrayView line = body.sliced(start, end - start);
      if (line.endsWith('\r')) line.chop(1);
      QStringDecoder lineDecoder(QStringDecoder::Utf8,
                                 QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
      QString text = lineDecoder.decode(line);
      if (lineDecoder.hasError()) {
        p->lines.push_back(QString::fromLatin1(line));
        p->raw.push_back(line.toByteArray());
      } else {
        p->lines.push_back(std::move(text));
        p->raw.emplace_back();
      }
      start = end + 1;
    }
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

// A file's content made behind (IniFile::WriteBehind) and not on disk yet.
struct PendingWrite {
  std::shared_ptr<const Parsed> parsed;
  unsigned createMode = 0600;
  bool secret = false;
  bool dirty = true;  // newer than what the writer is writing, if anything
};

// Under cacheMutex().
QHash<QString, PendingWrite>& pending() {
  static QHash<QString, PendingWrite> p;
  return p;
}

std::shared_ptr<const Parsed> pendingParse(const QString& path) {
  const auto it = pending().constFind(path);
  return it == pending().constEnd() ? nullptr : it->parsed;
}

// The current parse of the file, or an empty parse when it does not exist.
std::shared_ptr<const Parsed> load(const QString& path, bool* exists = nullptr) {
  QMutexLocker lock(&cacheMutex());
  if (auto p = pendingParse(path)) {
    if (exists) *exists = true;
    return p;
  }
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

// The temporary file a write goes through: the file's name, this marker and
// six random characters.
constexpr char kTemporaryMarker[] = ".tmp.";

// Removes this user's temporaries of the file older than minAgeSecs.
void removeTemporaries(const QString& path, int minAgeSecs) {
  const QFileInfo target(path);
  const QString pattern = target.fileName() + QLatin1String(kTemporaryMarker) + QStringLiteral("??????");
  const QDir dir = target.absoluteDir();
  const QDateTime cutoff = QDateTime::currentDateTime().addSecs(-minAgeSecs);
  for (const QFileInfo& f : dir.entryInfoList({pattern}, QDir::Files | QDir::Hidden | QDir::System)) {
    struct stat st {};
    if (::lstat(QFile::encodeName(f.absoluteFilePath()).constData(), &st) != 0 || st.st_uid != ::getuid()) continue;
    if (minAgeSecs <= 0 || f.lastModified() < cutoff) QFile::remove(f.absoluteFilePath());
  }
}

// Replaces the file by the given lines: temporary file, fsync, rename. The
// temporary file is created 0600 and gets the file's mode (or createMode for
// a new file) before anything is written to it; for a file that holds a
// secret, that mode never lets others read.
void replaceFile(const QString& path, const Parsed& content, unsigned createMode, bool secret) {
  QByteArray data = content.bom;
  for (size_t i = 0; i < content.lines.size(); ++i) {
    const QByteArray& raw = i < content.raw.size() ? content.raw[i] : QByteArray();
    data += raw.isEmpty() ? content.lines[i].toUtf8() : raw;
    data += "\r\n";
  }
  const QByteArray target = QFile::encodeName(path);
  mode_t mode = createMode;
  struct stat st {};
  if (::stat(target.constData(), &st) == 0) mode = st.st_mode & 07777;
  if (secret) mode = (mode & ~mode_t(077)) | S_IRUSR | S_IWUSR;

  QByteArray tmpl = target + kTemporaryMarker + "XXXXXX";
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
  // Leftovers of killed writers; a younger one may belong to a writer at work.
  removeTemporaries(path, 60);
  // Make the rename itself durable.
  QByteArray dir = target.left(target.lastIndexOf('/'));
  if (dir.isEmpty()) dir = ".";
  const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

// The writer thread of IniFile::WriteBehind: replaces each file whose new
// content waits, the newest content only. Made on the first write behind;
// at the end of the program it writes what still waits before it ends, so
// that quitting during a save waits for the save's writes.
class BehindWriter {
 public:
  static BehindWriter& instance() {
    static BehindWriter w;
    return w;
  }

  std::atomic<int> depth{0};  // WriteBehind objects alive

  // Called with cacheMutex() held.
  void queue(const QString& path, std::shared_ptr<const Parsed> parsed, unsigned createMode, bool secret) {
    PendingWrite& p = pending()[path];
    p.parsed = std::move(parsed);
    p.createMode = createMode;
    p.secret = p.secret || secret;
    p.dirty = true;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    work_.wakeAll();
  }

  // Called with `lock` on cacheMutex() held: until nothing waits for `path`
  // (empty: for any file).
  void waitFor(QMutexLocker<QMutex>& lock, const QString& path = {}) {
    while (path.isEmpty() ? !pending().isEmpty() : pending().contains(path)) idle_.wait(lock.mutex());
  }

  QString takeError() { return std::exchange(error_, QString()); }  // with cacheMutex() held
  void addWaiter(std::function<void()> done) { waiters_.push_back(std::move(done)); }  // with cacheMutex() held

  ~BehindWriter() {
    {
      QMutexLocker lock(&cacheMutex());
      stop_ = true;
      work_.wakeAll();
    }
    if (thread_.joinable()) thread_.join();
  }

 private:
  BehindWriter() {
    // Made before this object, so gone after it.
    cacheMutex();
    cache();
    pending();
  }

  void run() {
    QMutexLocker lock(&cacheMutex());
    for (;;) {
      auto it = pending().begin();
      while (it != pending().end() && !it->dirty) ++it;
      if (it == pending().end()) {
        if (pending().isEmpty()) {
          std::vector<std::function<void()>> done = std::exchange(waiters_, {});
          idle_.wakeAll();
          if (!done.empty()) {
            lock.unlock();
            for (auto& d : done) d();
            lock.relock();
            continue;
          }
          if (stop_) return;
        }
        work_.wait(lock.mutex());
        continue;
      }
      const QString path = it.key();
      it->dirty = false;
      const PendingWrite write = *it;
      lock.unlock();
      QString failure;
      try {
        replaceFile(path, *write.parsed, write.createMode, write.secret);
      } catch (const IniError& e) {
        failure = QString::fromUtf8(e.what());
      }
      const auto stamp = stampOf(path);
      lock.relock();
      if (!failure.isEmpty() && error_.isEmpty()) error_ = failure;
      if (failure.isEmpty() && stamp) cache().insert(path, CacheEntry{*stamp, write.parsed});
      else cache().remove(path);  // reads go back to the file as it is
      const auto now = pending().find(path);
      if (now != pending().end() && !now->dirty) pending().erase(now);
      idle_.wakeAll();
    }
  }

  std::thread thread_;
  QWaitCondition work_;
  QWaitCondition idle_;
  bool stop_ = false;
  QString error_;  // the first write that failed since the last IniFile::waitForWrites()
  std::vector<std::function<void()>> waiters_;
};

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

void IniFile::removeLeftovers(const QString& path) { removeTemporaries(path, 0); }

void IniFile::clearCache() {
  QMutexLocker lock(&cacheMutex());
  cache().clear();
}

IniFile::WriteBehind::WriteBehind() { ++BehindWriter::instance().depth; }
IniFile::WriteBehind::~WriteBehind() { --BehindWriter::instance().depth; }

bool IniFile::writesPending() {
  QMutexLocker lock(&cacheMutex());
  return !pending().isEmpty();
}

void IniFile::waitForWrites() {
  BehindWriter& w = BehindWriter::instance();
  QMutexLocker lock(&cacheMutex());
  w.waitFor(lock);
  const QString error = w.takeError();
  if (!error.isEmpty()) throw IniError(error.toStdString());
}

void IniFile::whenWritten(std::function<void()> done) {
  BehindWriter& w = BehindWriter::instance();
  {
    QMutexLocker lock(&cacheMutex());
    if (!pending().isEmpty()) {
      w.addWaiter(std::move(done));
      return;
    }
  }
  done();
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
  std::vector<QByteArray>& raw = work.raw;  // node -> bytes kept from the file
  raw.resize(text.size());
  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    next[i] = i + 1;
    prev[i] = i - 1;
  }
  int head = text.empty() ? -1 : 0;
  int tail = static_cast<int>(text.size()) - 1;
  if (!text.empty()) next.back() = -1;
  auto newNode = [&](QString line) {
    text.push_back(std::move(line));
    raw.emplace_back();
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
        QString changed = old.left(old.indexOf(u'=')).trimmed() + u'=' + *c.value;
        if (changed != old) {
          text[line] = std::move(changed);
          raw[line].clear();
        }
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
  std::vector<QByteArray> raws;
  lines.reserve(text.size());
  raws.reserve(text.size());
  bool moved = false;
  for (int i = head; i >= 0; i = next[i]) {
    lineOf[i] = static_cast<int>(lines.size());
    moved = moved || lineOf[i] != i;
    lines.push_back(std::move(text[i]));
    raws.push_back(std::move(raw[i]));
  }
  moved = moved || lines.size() != text.size();
  work.lines = std::move(lines);
  work.raw = std::move(raws);
  for (Section& sec : work.sections) {
    if (!moved) break;
    sec.header = lineOf[sec.header];
    sec.last = lineOf[sec.last];
    for (auto it = sec.keyLine.begin(); it != sec.keyLine.end(); ++it) *it = lineOf[*it];
  }
  BehindWriter& writer = BehindWriter::instance();
  if (writer.depth > 0) {
    QMutexLocker lock(&cacheMutex());
    writer.queue(path_, std::make_shared<Parsed>(std::move(work)), createMode_, holdsSecret_);
    return;
  }
  {
    // A write made behind and still waiting would land after this one.
    QMutexLocker lock(&cacheMutex());
    writer.waitFor(lock, path_);
  }
  replaceFile(path_, work, createMode_, holdsSecret_);
  // Keep the parse we just wrote.
  if (const auto stamp = stampOf(path_)) {
    auto parsed = std::make_shared<Parsed>(std::move(work));
    QMutexLocker lock(&cacheMutex());
    cache().insert(path_, CacheEntry{*stamp, std::move(parsed)});
  }
}

void IniFile::removeSection(const QString& section) {
  {
    // Written in place, after what waits to be written.
    QMutexLocker lock(&cacheMutex());
    BehindWriter::instance().waitFor(lock, path_);
  }
  auto current = load(path_);
  const auto s = current->sectionIndex.constFind(section.trimmed().toLower());
  if (s == current->sectionIndex.constEnd()) return;
  const Section& sec = current->sections[*s];
  Parsed kept;
  kept.bom = current->bom;
  kept.lines = current->lines;
  kept.raw = current->raw;
  kept.raw.resize(kept.lines.size());
  int end = static_cast<int>(kept.lines.size());
  if (*s + 1 < static_cast<int>(current->sections.size())) end = current->sections[*s + 1].header;
  kept.lines.erase(kept.lines.begin() + sec.header, kept.lines.begin() + end);
  kept.raw.erase(kept.raw.begin() + sec.header, kept.raw.begin() + end);
  replaceFile(path_, kept, createMode_, holdsSecret_);
  IniFile::clearCache();
}

}  // namespace platform
