/*
 * Keeps a control's stored values in a vector in write order and searches it through find(), which
 * the writes and the reads share. Writing a value equal to its default drops the entry, so a later
 * read must pass the same default to get that value back. The typed reads convert on the way out
 * and leave the entry as it was stored.
 */
#include "controls/PropertyBag.h"

#include <algorithm>

namespace controls {

const PropertyBag::Entry* PropertyBag::find(const QString& key) const {
  for (const Entry& e : entries_)
    if (e.key.compare(key, Qt::CaseInsensitive) == 0) return &e;
  return nullptr;
}

void PropertyBag::write(const QString& key, const QVariant& value) {
  // An existing entry keeps its place and the first spelling of its key; only the value changes.
  if (auto* e = const_cast<Entry*>(find(key))) {
    e->value = value;
    return;
  }
  entries_.push_back({key, value});
}

void PropertyBag::writeUnlessDefault(const QString& key, const QVariant& value, const QVariant& defaultValue) {
  bool same = value == defaultValue;
  // Booleans compare with their stored default as numbers (True = 1).
  if (!same && value.typeId() == QMetaType::Bool && defaultValue.canConvert<int>())
    same = (value.toBool() ? 1 : 0) == defaultValue.toInt();
  if (same) {
    // An older value under this key has to go, or reads would still return it instead of the
    // default.
    remove(key);
    return;
  }
  write(key, value);
}

void PropertyBag::remove(const QString& key) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const Entry& e) { return e.key.compare(key, Qt::CaseInsensitive) == 0; }),
                 entries_.end());
}

QVariant PropertyBag::read(const QString& key, const QVariant& defaultValue) const {
  const Entry* e = find(key);
  return e ? e->value : defaultValue;
}

bool PropertyBag::contains(const QString& key) const { return find(key) != nullptr; }

QStringList PropertyBag::keys() const {
  QStringList out;
  for (const Entry& e : entries_) out << e.key;
  return out;
}

int PropertyBag::readInt(const QString& key, int defaultValue) const {
  const Entry* e = find(key);
  if (!e) return defaultValue;
  bool ok = false;
  const qlonglong v = e->value.toLongLong(&ok);
  return ok ? int(v) : defaultValue;
}

bool PropertyBag::readBool(const QString& key, bool defaultValue) const {
  const Entry* e = find(key);
  if (!e) return defaultValue;
  if (e->value.typeId() == QMetaType::Bool) return e->value.toBool();
  // A number counts as true unless it is 0; text that is no number, such as "yes", gives the
  // default.
  bool ok = false;
  const qlonglong v = e->value.toLongLong(&ok);
  return ok ? v != 0 : defaultValue;
}

QString PropertyBag::readText(const QString& key, const QString& defaultValue) const {
  const Entry* e = find(key);
  return e ? e->value.toString() : defaultValue;
}

std::optional<Picture> PropertyBag::readPicture(const QString& key) const {
  const Entry* e = find(key);
  if (!e || !e->value.canConvert<Picture>()) return std::nullopt;
  return e->value.value<Picture>();
}

}  // namespace controls
