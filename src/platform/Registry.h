#pragma once
// The registry: text values under a root and a key path. Kept in a settings
// file of ours ($XDG_CONFIG_HOME/kelmori/registry.ini). Values that mean
// something on the desktop also take effect there: the Run value "kelmori"
// becomes an XDG autostart entry; the open command of the cartoon script type
// (HKEY_CLASSES_ROOT "ztkfile\Shell\Open\Command") becomes a MIME type for
// "*.ztk" and a desktop entry that opens those files, made the type's
// default; removing ".ztk" or "ztkfile" removes them again.
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

enum RegRoot : std::uint32_t {
  HKEY_CLASSES_ROOT = 0x80000000u,
  HKEY_CURRENT_USER = 0x80000001u,
  HKEY_LOCAL_MACHINE = 0x80000002u,
  HKEY_USERS = 0x80000003u,
};

class Registry {
 public:
  virtual ~Registry() = default;
  // The text value, or nothing when the key or value is missing. An empty
  // value name is the key's default value.
  virtual std::optional<QString> get(std::uint32_t root, const QString& subKey, const QString& name) const = 0;
  // Writes a text value, creating the key path.
  virtual bool set(std::uint32_t root, const QString& subKey, const QString& name, const QString& data) = 0;
  virtual void remove(std::uint32_t root, const QString& subKey, const QString& name) = 0;
  virtual void removeKey(std::uint32_t root, const QString& subKey) = 0;

  static std::shared_ptr<Registry> createReal();
};

// The registry file and the XDG folders it acts on.
QString registryFilePath();
QString xdgConfigHome();
QString xdgDataHome();

// Where the Run value's autostart entry lives.
QString autostartEntryPath();

// The desktop's form of the cartoon script type.
inline const QString kScriptMimeType = QStringLiteral("text/x-zantora-script");
QString scriptMimePackagePath();   // $XDG_DATA_HOME/mime/packages/kelmori-zantora.xml
QString scriptDesktopEntryPath();  // $XDG_DATA_HOME/applications/kelmori-zantor.desktop
// True when the MIME package and a desktop entry that opens scripts with
// `program` are in place.
bool scriptFileTypeInstalled(const QString& program);

// A registry on any file, with the desktop effects (used by the real backend
// and by tests with a temporary XDG_CONFIG_HOME).
std::shared_ptr<Registry> makeFileRegistry(const QString& file);

}  // namespace platform
