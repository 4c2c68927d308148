#pragma once
// The mouse recorder in process: the record editors' fixture (settings
// file, character on a FakeHost, recording main window, scripted dialogs,
// Control Panel) with the recorder installed and a mouse device double, and
// helpers that drive the recorder's timers one tick at a time.
#include <QCoreApplication>

#include "../../editors/support/EditorFixture.h"
#include "automation/MouseRecorderWindow.h"
#include "automation/MouseRecorder.h"
#include "automation/MouseRecording.h"
#include "automation/MouseSession.h"
#include "commands/Dispatcher.h"
#include "platform/MouseDevice.h"

namespace recordertest {

class RecorderFixture : public editortest::EditorFixture {
 protected:
  RecorderFixture() {
    automation::installMouseRecorder();
    QDir().mkpath(folder.file(QStringLiteral("scripts")));
  }
  ~RecorderFixture() override { commands::engineServices() = commands::EngineServices{}; }

  // The recorder window, opened by name as the Control Panel does.
  automation::MouseRecorderWindow* open() {
    core::loadForm(QStringLiteral("Form15"));
    return loaded();
  }
  automation::MouseRecorderWindow* loaded() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return dynamic_cast<automation::MouseRecorderWindow*>(core::loadedForm(QStringLiteral("Form15")));
  }
  // Runs the sampler's first 49 ticks of the program's run (positions
  // only), so that the ticks a test drives look at the buttons.
  void pastFirstTicks() {
    platform::RecordingMouseDevice idle;
    automation::MouseSession& s = automation::mouseSession();
    while (s.ticks() < 49) {
      s.startRecording(idle);
      s.sampleTick(idle);
    }
    s.stopRecording();
  }
  // One sampler tick per state.
  void sampleTicks(automation::MouseRecorderWindow* w, const std::vector<platform::MouseDevice::PointerState>& states) {
    for (const auto& s : states) {
      mouse->states.push_back(s);
      w->sampleMouse();
    }
  }
  // Player ticks until the replay ends (at most `limit`).
  int replayToEnd(automation::MouseRecorderWindow* w, int limit = 100000) {
    int ticks = 0;
    while (w->playerTimer->isActive() && ticks < limit) {
      w->replayNextStep();
      ++ticks;
    }
    return ticks;
  }
  QString scriptPath(const QString& name) const { return folder.file(QStringLiteral("scripts/") + name); }

  std::shared_ptr<platform::RecordingMouseDevice> mouse = std::make_shared<platform::RecordingMouseDevice>();
  platform::ScopedService<platform::MouseDevice> mouseGuard{mouse};
};

inline platform::MouseDevice::PointerState at(int x, int y, bool left = false, bool right = false) {
  return {QPoint(x, y), left, right};
}

inline automation::MouseStep step(int x, int y, std::int32_t button = automation::kButtonNone) {
  automation::MouseStep s;
  s.X = x;
  s.Y = y;
  if (button != automation::kButtonNone) {
    s.ClickX = x;
    s.ClickY = y;
    s.Button = button;
  }
  return s;
}

}  // namespace recordertest
