// Language files: any bytes as "_lang.dat" (and as "_msg.dat") in a private
// program folder, loaded and applied to a small window on the offscreen
// platform. Message boxes are scripted, so none waits for a click.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/CLang.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"

namespace {

struct SmallWindow : QWidget {
  SmallWindow() {
    setObjectName(QStringLiteral("frmUnloading"));
    setWindowTitle(QStringLiteral("Please Wait"));
    for (int i = 0; i < 3; ++i) {
      auto* l = new QLabel(QStringLiteral("label %1").arg(i), this);
      l->setObjectName(QStringLiteral("lblUnloading(%1)").arg(i));
    }
    (new QPushButton(QStringLiteral("OK"), this))->setObjectName(QStringLiteral("Command1"));
    (new QLineEdit(QStringLiteral("one line"), this))->setObjectName(QStringLiteral("Text1"));
    (new QPlainTextEdit(QStringLiteral("many lines"), this))->setObjectName(QStringLiteral("Text2"));
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("List1"));
    list->addItems({QStringLiteral("a"), QStringLiteral("b")});
    auto* combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("Combo1"));
    combo->addItems({QStringLiteral("x"), QStringLiteral("y")});
    (new QSlider(this))->setObjectName(QStringLiteral("Slider1"));
  }
};

QTemporaryDir* folder = nullptr;

void writeFile(const QString& name, const uint8_t* data, size_t size) {
  QFile f(QDir(folder->path()).filePath(name));
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
}

}  // namespace

// Fontconfig keeps its caches until the process ends; that is no fault of
// the code under test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  folder = new QTemporaryDir;
  setenv("KELMORI_HOME", folder->path().toLocal8Bit().constData(), 1);
  new QApplication(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto dialogs = std::make_shared<platform::ScriptedDialogs>();
  platform::ScopedService<platform::Dialogs> guard(dialogs);
  writeFile(QStringLiteral("_lang.dat"), data, size);
  writeFile(QStringLiteral("_msg.dat"), data, size);
  core::CLang::LOAD_LANGUAGE_FILE();
  SmallWindow w;
  core::CLang::Load_from_Lang_File(&w);
  return 0;
}
