#pragma once
// The settings-file reader and writer.
//
// Section and key names compare without regard to case; a value is everything
// after the first "=" of its line, kept verbatim. A missing file, section or
// key reads as "[NOT FOUND]". Lines the writer does not touch (comments,
// unrelated keys, blank lines) keep their text, bytes and order: each line is
// read as UTF-8 where it is valid UTF-8 and as Latin-1 otherwise, and a line
// that is not changed is written back byte for byte. The file is written
// with CR LF line ends, and every write replaces the whole file atomically
// (temporary file, fsync, rename), so a crash never leaves a half-written
// file. A parse is cached per file and reused while the file is unchanged on
// disk; a change by another process is seen at the next read.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace platform {

class IniError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IniFile {
 public:
  static inline const QString NotFound = QStringLiteral("[NOT FOUND]");

  explicit IniFile(QString path);

  const QString& path() const { return path_; }

  // The value, or "[NOT FOUND]".
  QString read(const QString& section, const QString& key) const;
  // The value, or nothing when the file, section or key is missing.
  std::optional<QString> value(const QString& section, const QString& key) const;
  bool exists() const;

  // The file as it is now, for many reads in a row: its reads look at the
  // disk no more and all see this one state of the file (a later change is
  // not in it; take a new snapshot for that).
  class Snapshot {
   public:
    QString read(const QString& section, const QString& key) const;
    std::optional<QString> value(const QString& section, const QString& key) const;

   private:
    friend class IniFile;
    std::shared_ptr<const void> parsed_;
  };
  Snapshot snapshot() const;

  // Writes one key, creating the file, section and key as needed. Throws
  // IniError when the value, section or key holds CR or LF (that would inject
  // lines), when a name holds "]" or "=" where it cannot, or on an I/O failure.
  void write(const QString& section, const QString& key, const QString& value);

  // Several changes in one atomic replace. An empty optional removes the key.
  struct Change {
    QString section;
    QString key;
    std::optional<QString> value;
  };
  void apply(const std::vector<Change>& changes);

  void removeKey(const QString& section, const QString& key);
  void removeSection(const QString& section);

  QStringList sections() const;
  // Keys of a section in file order.
  QStringList keys(const QString& section) const;

  // New files are created with this mode (default 0600: settings files may
  // hold scrambled passwords). Existing files keep their mode.
  void setCreateMode(unsigned mode) { createMode_ = mode; }
  // The writes through this object store a secret: the file, and the
  // temporary file it is written through, are never readable or writable by
  // anyone but the owner, at no moment (a 0644 file becomes 0600 as it is
  // replaced). Later writes keep that mode.
  void setHoldsSecret(bool on) { holdsSecret_ = on; }

  // Removes the temporary files that writers of the settings file at path
  // left behind when they were killed before renaming them (this user's
  // only). For start-up, when no other writer of the user's files runs.
  static void removeLeftovers(const QString& path);

  // Throws IniError when text cannot be stored as a value or name.
  static void checkValue(const QString& text);

  // Forgets every cached parse (tests and benchmarks). Writes still
  // waiting for the disk are kept.
  static void clearCache();

  // While one of these lives (on any thread), a write through any IniFile
  // returns as soon as the file's new content is made: every read in this
  // process sees it at once, and a writer thread of its own replaces the
  // file on disk (temporary file, fsync, rename, as always), so that the
  // caller (the window's thread) never waits for the disk. Writes made in a
  // row build on each other, so none is lost and the file on disk is always
  // one whole state; when several wait, only the newest is written.
  class WriteBehind {
   public:
    WriteBehind();
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;
  };
  // True while a write made behind is not on disk yet.
  static bool writesPending();
  // Waits until every write made so far is on disk. Throws IniError for a
  // write that failed since the last call (the file then keeps its last
  // whole state, and reads see it again).
  static void waitForWrites();
  // Calls `done` (on the writer's thread, or at once on the caller's when
  // nothing waits) once every write made so far is on disk.
  static void whenWritten(std::function<void()> done);

 private:
  QString path_;
  unsigned createMode_ = 0600;
  bool holdsSecret_ = false;
};

}  // namespace platform
