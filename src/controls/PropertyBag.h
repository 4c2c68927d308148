#pragma once
// The stored definition of a control as the window that places it keeps it:
// named values in write order, keys matched without regard to case. A read of
// a missing key yields the default given with the read.
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

#include "controls/Picture.h"

namespace controls {

class PropertyBag {
 public:
  // Stores a value (replacing one stored under the same key).
  void write(const QString& key, const QVariant& value);
  // Stores a value unless it equals the default; a stored value equal to its
  // default is removed, so the definition only holds what differs.
  void writeUnlessDefault(const QString& key, const QVariant& value, const QVariant& defaultValue);
  QVariant read(const QString& key, const QVariant& defaultValue) const;
  bool contains(const QString& key) const;
  void remove(const QString& key);
  // The keys in the order they were first written.
  QStringList keys() const;
  bool isEmpty() const { return entries_.empty(); }

  // Typed reads: a stored value that does not convert yields the default.
  int readInt(const QString& key, int defaultValue) const;
  bool readBool(const QString& key, bool defaultValue) const;
  QString readText(const QString& key, const QString& defaultValue) const;
  // A stored picture, or nothing when the key is missing or holds none.
  std::optional<Picture> readPicture(const QString& key) const;

 private:
  struct Entry {
    QString key;
    QVariant value;
  };
  const Entry* find(const QString& key) const;
  std::vector<Entry> entries_;
};

}  // namespace controls
