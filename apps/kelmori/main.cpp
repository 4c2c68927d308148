// kelmori: the voice-command desktop assistant.
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/AppState.h"
#include "core/FormRegistry.h"
#include "core/Main.h"
#include "platform/SystemInfo.h"

namespace {

// Stands in for the main window while this build has none: shows that the
// program runs and quits cleanly.
class PlaceholderMain : public QWidget {
 public:
  PlaceholderMain() {
    setWindowTitle(QStringLiteral("Kelmora"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Kelmora is running.\nThe main window is not part of this build yet.\n"
                                                "Program folder: %1")
                                     .arg(platform::programFolder())));
    auto* quit = new QPushButton(QStringLiteral("Quit"));
    layout->addWidget(quit);
    connect(quit, &QPushButton::clicked, this, [this] { close(); });
  }

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->accept();
    if (quitting_) return;
    quitting_ = true;
    core::appState().Quitting = true;
    core::EndApp();
    core::CloseAll();
  }

 private:
  bool quitting_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("kelmori"));
  // The program ends through its own ways out (CloseAll), not when its last
  // visible window closes: it may run with no window shown.
  app.setQuitOnLastWindowClosed(false);
  if (!core::formProvided(QStringLiteral("Form1")))
    core::provideForm(QStringLiteral("Form1"), [] { return new PlaceholderMain; });
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (const std::optional<int> code = core::Main(arguments)) return *code;
  return app.exec();
}
