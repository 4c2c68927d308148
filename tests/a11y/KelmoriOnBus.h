#pragma once
// The real kelmori (or another of our programs) started for an end-to-end
// test driven through the accessibility bus: a private X server, the shared
// private session bus, the program's own folders; the test then finds its
// application object on the bus and drives its windows as an assistive tool
// would.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <initializer_list>

#include "Atspi.h"
#include "TestHelpers.h"
#include "platform/IniFile.h"

#include "../character/support/KelmoriRun.h"

namespace a11y_test {

// The first of the tools a test needs (besides the X server and the bus
// launcher) that is not installed, or "".
inline QString missingTool(std::initializer_list<const char*> more = {}) {
  if (QString why = testing_support::missingTool({"Xvfb", "dbus-run-session"}); !why.isEmpty()) return why;
  return testing_support::missingTool(more);
}

class ProgramOnBus {
 public:
  kelmori_run::XvfbServer xvfb;

  // screen: the X screen's geometry, WIDTHxHEIGHTxDEPTH.
  explicit ProgramOnBus(const QString& program = QStringLiteral("kelmori"), const char* screen = "1024x768x24")
      : xvfb(screen),
        program_(program),
        run(QStringLiteral(KELMORI_PROGRAM_DIR "/") + program, QStringLiteral(KELMORI_SOURCE_DIR "/data")) {}

  // Why the program cannot be started, or "" when the bus and the X server are up.
  QString notReady() const {
    if (!bus_.ok()) return bus_.error();
    if (!xvfb.ok()) return QStringLiteral("Xvfb did not start");
    return {};
  }

  // kelmori's settings for a test that drives its windows: set up, no
  // greeting chatter, no mail check, listening as `listenAlways` says; then
  // the test's own.
  void settings(bool listenAlways, std::vector<platform::IniFile::Change> more = {}) {
    std::vector<platform::IniFile::Change> all{{"Setup", "RunSetup", "1"},
                                               {"Setup", "listenalways", listenAlways ? "1" : "0"},
                                               {"Setup", "personality", "0"},
                                               {"Setup", "checkmails", "0"}};
    all.insert(all.end(), more.begin(), more.end());
    platform::IniFile(run.ini()).apply(all);
  }

  // Starts the program with `extra` added to its environment and waits for it
  // on the bus; a null node when it did not appear.
  atspi_test::Node start(const QProcessEnvironment& extra = {}, const QStringList& arguments = {}) {
    run.addEnvironment(bus_.environment(extra));
    if (!run.start(xvfb.display(), arguments)) return {};
    return atspi_test::application(program_, run.process()->processId(), 120000);
  }

 private:
  QString program_;
  atspi_test::Bus& bus_ = atspi_test::Bus::instance();

 public:
  kelmori_run::KelmoriRun run;
};

}  // namespace a11y_test
