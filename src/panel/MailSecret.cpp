// libsecret first: its GLib headers use names that Qt defines as macros.
#include <libsecret/secret.h>

#include "panel/MailSecret.h"

#include <QByteArray>

#include "core/PasswordScrambler.h"
#include "panel/PanelSettings.h"
#include "platform/IniFile.h"
#include "platform/Service.h"

namespace panel {

namespace {

// Store, lookup and clear must use this same schema and the same attribute values, or a kept
// password is no longer found. It is static because callers hold only a pointer; the null name
// ends the attribute list.
const SecretSchema* schema() {
  static const SecretSchema s = {"org.kelmori.Mail",
                                 SECRET_SCHEMA_NONE,
                                 {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

// Each call blocks until the service answers. Errors are freed here and reach the caller only as
// false or nothing.
class SecretServiceMail final : public MailSecret {
 public:
  bool store(const QString& password) override {
    if (!sessionBus()) return false;
    GError* error = nullptr;
    const QByteArray pw = password.toUtf8();
    // Storing again under the same attributes replaces the earlier password. The last null ends
    // the attribute list.
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Kelmora mail password",
                                                   pw.constData(), nullptr, &error, "application", "kelmori",
                                                   "account", "mail", nullptr);
    if (error) g_error_free(error);
    return ok;
  }
  std::optional<QString> lookup() override {
    if (!sessionBus()) return std::nullopt;
    GError* error = nullptr;
    gchar* pw = secret_password_lookup_sync(schema(), nullptr, &error, "application", "kelmori", "account", "mail",
                                            nullptr);
    if (error) g_error_free(error);
    // Null without an error means that no password is kept.
    if (!pw) return std::nullopt;
    QString result = QString::fromUtf8(pw);
    secret_password_free(pw);
    return result;
  }
  void clear() override {
    if (!sessionBus()) return;
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "application", "kelmori", "account", "mail", nullptr);
    if (error) g_error_free(error);
  }

 private:
  static bool sessionBus() { return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"); }
};

}  // namespace

std::shared_ptr<MailSecret> MailSecret::createReal() { return std::make_shared<SecretServiceMail>(); }

// The Secret Service is asked first, so whatever it holds hides the settings key.
QString storedMailPassword() {
  if (auto kept = platform::service<MailSecret>().lookup()) return *kept;
  const QString stored = readSetup(QStringLiteral("poppassword"));
  if (stored == platform::IniFile::NotFound || stored.trimmed().isEmpty()) return {};
  return core::PasswordScrambler::EnigmaDecrypt(stored);
}

QString mailPasswordKeyValue(const QString& typed) {
  auto& secret = platform::service<MailSecret>();
  if (secret.store(typed)) return QStringLiteral(" ");
  // An older password left in the service would win in storedMailPassword() over the one just
  // typed, so it is cleared before the scrambled text is returned. This function does not write
  // the key itself.
  secret.clear();
  return core::PasswordScrambler::EnigmaEncrypt(typed);
}

}  // namespace panel
