/*
 * Finds an installed command-line player and starts it on an existing file. Stored paths go
 * through soundFilePath() first, since play() takes its path as it stands.
 */
#include "controls/WavePlayer.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/Launcher.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace controls {
namespace {

class ProgramWavePlayer final : public WavePlayer {
 public:
  void play(const QString& path) override {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    struct Player {
      const char* name;
      QStringList options;
    };
    const Player players[] = {{"paplay", {}}, {"aplay", {QStringLiteral("-q")}}, {"play", {QStringLiteral("-q")}}};
    // The first program found wins and the rest are not tried, even if it then fails to play the
    // file.
    for (const Player& p : players) {
      const QString program = QStandardPaths::findExecutable(QString::fromLatin1(p.name));
      if (program.isEmpty()) continue;
      platform::service<platform::Launcher>().startProgram(program, p.options + QStringList{path});
      return;
    }
  }
};

}  // namespace

std::shared_ptr<WavePlayer> WavePlayer::createReal() { return std::make_shared<ProgramWavePlayer>(); }

QString soundFilePath(const QString& stored) {
  // A blank path stays empty, which play() ignores; resolved like the others it would become the
  // program folder itself.
  if (stored.trimmed().isEmpty()) return {};
  const QString local = platform::localPath(stored);
  if (QFileInfo(local).isAbsolute()) return QDir::cleanPath(local);
  return QDir::cleanPath(QDir(platform::programFolder()).absoluteFilePath(local));
}

}  // namespace controls
