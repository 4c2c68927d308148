#pragma once
// Speech models of a user for tests: a model that loads (the shipped
// model's files under a folder of the user's own, installed as the user's
// adapted model), without running a training. Header-only.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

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

}  // namespace speech_support
