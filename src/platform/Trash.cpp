/*
 * Empties the user's trash. emptyAll() gets the base path from folder(), clears three subfolders
 * through emptyFolder(), then removes the directorysizes file. A failed deletion makes the result
 * false but does not stop the later ones, and a missing folder counts as already empty.
 */
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {
namespace {

// Deletes the entries of a folder (not the folder). Symbolic links are
// deleted themselves, never followed.
bool emptyFolder(const QString& path) {
  QDir dir(path);
  if (!dir.exists()) return true;
  bool ok = true;
  const auto entries =
      dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
  for (const QFileInfo& e : entries) {
    // The link test comes first because isDir() is also true for a link to a folder, and
    // removeRecursively() must not get such a path.
    if (e.isSymLink() || !e.isDir()) {
      ok = QFile::remove(e.absoluteFilePath()) && ok;
    } else {
      ok = QDir(e.absoluteFilePath()).removeRecursively() && ok;
    }
  }
  return ok;
}

class FreedesktopTrash final : public Trash {
 public:
  bool emptyAll() override {
    const QString base = folder();
    bool ok = true;
    // The call stands before "&& ok" so that an earlier failure cannot short-circuit it.
    for (const char* sub : {"files", "info", "expunged"}) ok = emptyFolder(base + u'/' + QLatin1String(sub)) && ok;
    const QString sizes = base + QStringLiteral("/directorysizes");
    if (QFileInfo::exists(sizes)) ok = QFile::remove(sizes) && ok;
    return ok;
  }
  QString folder() const override {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
  }
};

}  // namespace

std::shared_ptr<Trash> Trash::createReal() { return std::make_shared<FreedesktopTrash>(); }

}  // namespace platform
