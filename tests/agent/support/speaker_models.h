#pragma once
// Speech models of a user for tests: a model that loads (the shipped
// model's files under a folder of the user's own, installed as the user's
// adapted model), without running a training, and damaged ones made from
// it. Header-only.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdint>

#include "agent/SpeakerModel.h"

namespace speech_support {

// Installs a copy of the shipped model (links to its files) as the adapted
// model of `place`; its folder, "" with *error when it cannot.
inline QString installShippedCopy(const QString& place, QString* error) {
  const QString folder = agent::SpeakerModel::newFolder(place, error);
  if (folder.isEmpty()) return {};
  const QDir shipped(agent::SpeakerModel::shippedFolder());
  for (const QString& f : shipped.entryList(QDir::Files))
    if (!QFile::link(shipped.filePath(f), folder + u'/' + f)) {
      *error = QStringLiteral("cannot link %1").arg(f);
      return {};
    }
  if (!agent::SpeakerModel::install(place, folder, error)) return {};
  return QFileInfo(folder).canonicalFilePath();
}

// A file of the shipped model, whole.
inline QByteArray shippedFile(const char* name) {
  QFile f(agent::SpeakerModel::shippedFolder() + u'/' + QLatin1String(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Bytes that are no model's numbers (the same every run).
inline QByteArray garbage(qsizetype size) {
  QByteArray out(size, '\0');
  uint32_t state = 0x1234567u;
  for (char& c : out) {
    state = state * 1664525u + 1013904223u;
    c = char(state >> 24);
  }
  return out;
}

// Replaces one file of a model folder (a link to the shipped file in the
// models installShippedCopy makes) with `content`; false when it cannot.
inline bool replaceFile(const QString& folder, const char* name, const QByteArray& content) {
  const QString path = folder + u'/' + QLatin1String(name);
  QFile::remove(path);
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(content) == content.size() && f.flush();
}

// Installs as the adapted model of `place` a copy of the shipped model whose
// means are garbage: the decoder's library ends the process that loads it.
inline QString installDamagedCopy(const QString& place, QString* error) {
  const QString folder = installShippedCopy(place, error);
  if (folder.isEmpty()) return {};
  if (!replaceFile(folder, "means", garbage(shippedFile("means").size()))) {
    *error = QStringLiteral("cannot write %1/means").arg(folder);
    return {};
  }
  return folder;
}

}  // namespace speech_support
