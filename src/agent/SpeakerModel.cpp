// The user's adapted speech model: where it is, which model is loaded,
// switching to a new one in one step and back to the shipped one.
#include "agent/SpeakerModel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "agent/SphinxEngine.h"

namespace agent {
namespace {

QMutex placeMutex;
// Hands out the string itself, so a caller must hold placeMutex for as long as it uses the
// reference; place() returns a copy made under the lock.
QString& currentPlace() {
  static QString p;
  return p;
}

const char* const kLinkName = "voicemodel";

// The folder and the name prefix of one user's trainings. For the place "/opt/k/users/u1" they are
// "/opt/k/users" and "u1voicemodel."; for "/opt/k/" they are "/opt/k" and "voicemodel.".
QString dirOf(const QString& place) { return QFileInfo(place + QLatin1String(kLinkName)).absolutePath(); }
QString prefixOf(const QString& place) { return QFileInfo(place + QLatin1String(kLinkName)).fileName() + u'.'; }

}  // namespace

QString SpeakerModel::userPlace(const QString& programFolder, bool multiUser, const QString& login) {
  const QString folder = QDir::cleanPath(programFolder);
  return multiUser ? folder + QStringLiteral("/users/") + login : folder + u'/';
}

QString SpeakerModel::linkPath(const QString& place) { return place + QLatin1String(kLinkName); }

void SpeakerModel::setPlace(const QString& place) {
  QMutexLocker l(&placeMutex);
  currentPlace() = place;
}

QString SpeakerModel::place() {
  QMutexLocker l(&placeMutex);
  return currentPlace();
}

QString SpeakerModel::shippedFolder() { return SphinxEngine::defaultModelFolder() + QStringLiteral("/en-us"); }

bool SpeakerModel::isWhole(const QString& folder) {
  if (folder.isEmpty()) return false;
  const QDir d(folder);
  for (const char* f : {"mdef", "means", "variances", "transition_matrices", "feat.params", "noisedict"})
    if (!QFileInfo(d.filePath(QLatin1String(f))).isFile()) return false;
  // The mixture weights may be in either file. Only the presence of the files is checked, not what
  // they hold.
  return QFileInfo(d.filePath(QStringLiteral("mixture_weights"))).isFile() ||
         QFileInfo(d.filePath(QStringLiteral("sendump"))).isFile();
}

QString SpeakerModel::adaptedFolder(const QString& place) {
  if (place.isEmpty()) return {};
  const QFileInfo link(linkPath(place));
  if (!link.isSymLink()) return {};
  // The real folder rather than the link, so that a switch made while a reader opens the files
  // cannot mix two trainings. It is empty when the link's target is gone, which isWhole() turns
  // down.
  const QString target = link.canonicalFilePath();
  return isWhole(target) ? target : QString();
}

QString SpeakerModel::folderInUse() {
  const QString adapted = adaptedFolder(place());
  return adapted.isEmpty() ? shippedFolder() : adapted;
}

QString SpeakerModel::newFolder(const QString& place, QString* error) {
  const QString dir = dirOf(place);
  if (!QDir().mkpath(dir)) {
    if (error) *error = QStringLiteral("cannot make the folder %1").arg(dir);
    return {};
  }
  // The name is the time in milliseconds; if that is taken, "-1", "-2" and so on up to "-99" are
  // tried.
  const QString name = prefixOf(place) + QString::number(QDateTime::currentMSecsSinceEpoch());
  for (int i = 0; i < 100; ++i) {
    const QString path = QDir(dir).filePath(i == 0 ? name : name + u'-' + QString::number(i));
    if (QFileInfo::exists(path)) continue;
    // mkdir fails on a folder that exists, so the path returned is newly made. Any failure here
    // ends the search, as another name would not cure it.
    if (QDir().mkdir(path)) return path;
    break;
  }
  if (error) *error = QStringLiteral("cannot make a folder in %1 (no permission, or the disk is full)").arg(dir);
  return {};
}

bool SpeakerModel::install(const QString& place, const QString& trained, QString* error) {
  if (!isWhole(trained)) {
    if (error) *error = QStringLiteral("the trained model in %1 is not whole").arg(trained);
    return false;
  }
  const QString link = linkPath(place);
  // Read before the switch: afterwards the link names the new model and the old folder could no
  // longer be found through it.
  const QString old = QFileInfo(link).isSymLink() ? QFileInfo(link).canonicalFilePath() : QString();
  // A new link under another name, then renamed over the old one: rename
  // replaces it in one step.
  const QString fresh = link + QStringLiteral(".link");
  // symlink() fails when the name exists, so one left by an interrupted switch goes first.
  QFile::remove(fresh);
  // The target is a bare name, resolved from the link's own folder. So `trained` must lie beside
  // the link, and the pair can be moved together.
  const QByteArray target = QFile::encodeName(QFileInfo(trained).fileName());
  if (::symlink(target.constData(), QFile::encodeName(fresh).constData()) != 0 ||
      ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()) != 0) {
    // Saved at once, because removing the file below can overwrite errno.
    const int e = errno;
    QFile::remove(fresh);
    if (error) *error = QStringLiteral("cannot switch to the trained model: %1").arg(QString::fromLocal8Bit(std::strerror(e)));
    return false;
  }
  // Only after the switch has worked, and not when the same folder is installed again, which would
  // delete the model in use.
  if (!old.isEmpty() && old != QFileInfo(trained).canonicalFilePath()) QDir(old).removeRecursively();
  return true;
}

bool SpeakerModel::reset(const QString& place, QString* error) {
  const QString link = linkPath(place);
  const QFileInfo info(link);
  // exists() follows the link and is false when its target is gone; isSymLink() catches that case,
  // so a dangling link is removed too.
  if (info.isSymLink() || info.exists()) {
    const QString old = info.canonicalFilePath();
    if (!QFile::remove(link)) {
      if (error) *error = QStringLiteral("cannot remove %1").arg(link);
      return false;
    }
    if (!old.isEmpty()) QDir(old).removeRecursively();
  }
  removeLeftovers(place);
  return true;
}

// Each folder with this place's prefix goes unless the link leads to it, including one a training
// is still filling, so this must not run during a training. Without a valid link inUse is empty
// and all of them go.
void SpeakerModel::removeLeftovers(const QString& place) {
  const QDir dir(dirOf(place));
  const QString inUse = QFileInfo(linkPath(place)).canonicalFilePath();
  const QStringList names = dir.entryList({prefixOf(place) + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
  for (const QString& n : names) {
    const QString path = dir.filePath(n);
    if (QFileInfo(path).canonicalFilePath() != inUse) QDir(path).removeRecursively();
  }
}

}  // namespace agent
