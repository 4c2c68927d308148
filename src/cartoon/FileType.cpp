// Registering the cartoon script type for Zantor.
#include "cartoon/FileType.h"

#include "platform/Registry.h"
#include "platform/Service.h"

namespace cartoon {

namespace {

using platform::HKEY_CLASSES_ROOT;
using platform::HKEY_CURRENT_USER;

// Where the per-user settings of an application live in the registry.
const QString kSettingsKey = QStringLiteral("Software\\VB and VBA Program Settings\\Zantora\\Settings");
const QString kCommandKey = QStringLiteral("ztkfile\\Shell\\Open\\Command");

// A missing value and an empty one both come back as empty text, so callers cannot tell them
// apart.
QString regText(std::uint32_t root, const QString& key, const QString& name) {
  return platform::service<platform::Registry>().get(root, key, name).value_or(QString());
}

}  // namespace

// For /opt/my apps/z this gives "/opt/my apps/z" %1; the quotes keep a path with blanks in one
// piece. fileTypeCurrent compares the stored command with this text exactly, so a change of form
// here makes existing registrations count as out of date.
QString openCommand(const QString& program) { return u'"' + program + QStringLiteral("\" %1"); }

// The content type only has to be present, whatever it says, while the command must match this
// program's path exactly.
bool fileTypeCurrent(const QString& program) {
  return !regText(HKEY_CLASSES_ROOT, QStringLiteral(".ztk"), QStringLiteral("Content Type")).isEmpty() &&
         regText(HKEY_CLASSES_ROOT, kCommandKey, {}) == openCommand(program) &&
         platform::scriptFileTypeInstalled(program);
}

QString RegisterFileType(const QString& program) {
  if (fileTypeCurrent(program)) return {};
  platform::Registry& reg = platform::service<platform::Registry>();
  struct Value {
    const char* key;
    const char* name;
    QString data;
  };
  const Value values[] = {
      {".ztk", "", QStringLiteral("ztkfile")},
      {".ztk", "Content Type", QStringLiteral("text/plain")},
      {"ztkfile", "", QStringLiteral("Zantora File")},
      {"ztkfile", "EditFlags", QStringLiteral("0")},
      {"ztkfile\\DefaultIcon", "", program + QStringLiteral(",0")},
      {"ztkfile\\Shell", "", QString()},
      {"ztkfile\\Shell\\Open", "", QString()},
      // Last: this value also writes the desktop's association.
      {"ztkfile\\Shell\\Open\\Command", "", openCommand(program)},
  };
  // Stops at the first value that fails and names it in the message; values written before it stay
  // in the registry.
  for (const Value& v : values)
    if (!reg.set(HKEY_CLASSES_ROOT, QString::fromLatin1(v.key), QString::fromLatin1(v.name), v.data))
      return QStringLiteral("The cartoon script type could not be registered (%1 %2).")
          .arg(QLatin1String(v.key), QLatin1String(v.name));
  // Successful writes are not taken as proof: the same check that allows the early return has to
  // pass on what is now stored.
  if (!fileTypeCurrent(program)) return QStringLiteral("The cartoon script type could not be registered.");
  return {};
}

int registeredFileSetting() {
  bool ok = false;
  const int n = regText(HKEY_CURRENT_USER, kSettingsKey, QStringLiteral("RegisteredFile")).trimmed().toInt(&ok);
  return ok ? n : 0;
}

void storeRegisteredFile() {
  platform::service<platform::Registry>().set(HKEY_CURRENT_USER, kSettingsKey, QStringLiteral("RegisteredFile"),
                                              QStringLiteral("1"));
}

}  // namespace cartoon
