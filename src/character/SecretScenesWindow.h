#pragma once
// SecretScenesWindow, "You Found a Secret!!!!": six short comic scenes acted by two
// characters of the window's own, Peedy and Merlin, independent of the main
// character. The scene is named by the main window's hidden text box
// MainWindow::sceneBox ("secret1" ... "secret6"); any other text plays nothing.
// Stop cancels the scene's speech and animations, Replay plays it again,
// Close unloads the two characters and the window.
//
// Seam: setHostFactory() gives new windows another character host (a
// FakeHost in tests); by default the window has a host of its own.
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "agent/Host.h"

namespace character {

class SecretScenesWindow : public QWidget {
  Q_OBJECT
 public:
  SecretScenesWindow();
  ~SecretScenesWindow() override;

  QPushButton* stopButton = nullptr;    // "Command1": "Stop"
  QPushButton* replayButton = nullptr;  // "Command2": "Replay"
  QPushButton* closeButton = nullptr;   // "Command3": "Close"
  // The window's own character host (Peedy and Merlin).
  std::shared_ptr<agent::Host> characterHost;
  agent::CharacterPtr Peedy;
  agent::CharacterPtr Merlin;

  // Stop: the scene's speech and animations cancelled.
  void stopScene();
  // Replay: the named scene played again.
  void replayScene();
  // Close: both characters unloaded, the window closed.
  void closeScenes();

  // The scene the text names ("secret1" ... "secret6", exactly), or -1.
  static int sceneOf(const QString& text);
  // Queues the scene's requests; does nothing without both characters.
  void playScene(int scene);

  // True when a character did not load (the window then unloads).
  bool loadFailed() const { return loadFailed_; }

  using HostFactory = std::function<std::shared_ptr<agent::Host>()>;
  static void setHostFactory(HostFactory factory);

 private:
  void load();
  void AgentInit();
  void LoadSceneCharacters();
  void OthersWaitFor(const agent::RequestPtr& request, const QString& id);
  void playNamedScene();

  QStringList ids_ = {QStringLiteral("Peedy"), QStringLiteral("Merlin")};
  bool loadFailed_ = false;
};

void provideSceneForm();

}  // namespace character
