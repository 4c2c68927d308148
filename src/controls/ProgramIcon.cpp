#include "controls/ProgramIcon.h"

#include <QApplication>
#include <QIcon>

// The icons live in the library's resources, which a program linking the
// library statically registers by this call (outside any namespace).
static void registerIconResources() { Q_INIT_RESOURCE(icons); }

namespace controls {

QIcon programIcon() {
  registerIconResources();
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/kelmori/icons/%1.png").arg(size), QSize(size, size));
  return icon;
}

void setProgramIcon() { QApplication::setWindowIcon(programIcon()); }

}  // namespace controls
