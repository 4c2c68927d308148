/*
 * Gives a panel test its own settings file, registry, config folder and fake character, with
 * helpers that read back the results. The constructor redirects the environment and registry
 * first, then resets the application state, and registers the panel form and fills the form
 * registry last. Application state, form registry, end hook and IniFile cache are shared across
 * the process, so the destructor resets them for the next test.
 */
#include "PanelFixture.h"

#include <QFile>

#include "core/ErrorReport.h"

namespace paneltest {

// Tests compare against these values, for example voicetone=3, size=128 and position 300,200. Each
// count must agree with its numbered keys: totalprograms=2 goes with (1) and (2).
QByteArray fullSettings() {
  return QByteArrayLiteral(
      "[Setup]\r\nRunSetup=0\r\nmultiuser=0\r\nmainmin=1\r\nVersion=1,4,9\r\n"
      "DefaultAgent=c:\\windows\\Chars\\Peedy.acs\r\nvoicetone=3\r\nsysklpassenabled=1\r\n"
      "sysklpass=$argon2id$stored-panel-hash\r\nHelpprompts=0\r\ncheckmails=1\r\nShowoptions=1\r\ncheckpop=1\r\n"
      "checkmin=15\r\npopuser=alice\r\npoppassword=ZZZstored\r\npopserver=pop.example.org\r\npersonality=1\r\n"
      "hideballon=0\r\nsyspassenabled=1\r\nsystextpass=$argon2id$stored-lock-hash\r\nsysvoicepass=QQQvoice\r\n"
      "ignorechr=1\r\nenableshutdown=1\r\nlistenalways=1\r\nlisteninterval=7000\r\nLoad on winstart=1\r\n"
      "PlayGreeting=1\r\nxxpos=300\r\nyypos=200\r\nsize=128\r\nName= Alice\r\nGreeting=Hello there\r\n"
      "\r\n[Programs]\r\ntotalprograms=2\r\nprogram name(1)=Editor\r\nprogram exe(1)=gedit\r\nvoice(1)=[open editor]\r\n"
      "onmenu(1)=True\r\nprogram name(2)=Shell\r\nprogram exe(2)=xterm\r\nvoice(2)=[open shell]\r\nonmenu(2)=False\r\n"
      "\r\n[SendKeys]\r\nAmountofkeys=1\r\nKeyName(1)=Beam\r\nKeySend(1)=BEAM ME UP{ENTER}\r\n"
      "VoiceCommand(1)=[beam me up]\r\nSeeonmenu(1)=False\r\n"
      "\r\n[WebSites]\r\nAmountofsites=1\r\nWebname(1)=News\r\nWebaddress(1)=http://news.example.org\r\n"
      "VoiceCommand(1)=[show news]\r\n"
      "\r\n[DataBase]\r\nAmountofentrys=0\r\n\r\n[Retorio]\r\nAmountofentrys=1\r\nUSAY(1)=[how are you]\r\n"
      "ISAY(1)=Fine\r\nVIS(1)=False\r\nANIMATION(1)=Wave\r\nVOLUME(1)=65535\r\nPITCH(1)=100\r\nSPEED(1)=150\r\n"
      "\r\n[Cartoon Scripts]\r\nAmountofentrys=0\r\n\r\n[Mouse Scripts]\r\nAmountofentrys=0\r\n\r\n[Macros]\r\n"
      "Amountofentrys=0\r\n");
}

PanelFixture::PanelFixture() {
  configEnv = std::make_unique<testing_support::EnvGuard>("XDG_CONFIG_HOME", config.path());
  registryGuard = std::make_unique<platform::ScopedService<platform::Registry>>(
      platform::makeFileRegistry(config.path() + QStringLiteral("/kelmori/registry.ini")));
  platform::IniFile::clearCache();
  auto& app = core::appState();
  app = core::AppState{};
  app.SettingsPath = ini();
  app.SettingsPath2 = ini();
  host->load(QStringLiteral("character"), QStringLiteral("Peedy.acs"));
  core::resetFormRegistryForTests();
  // The hook captures this, so it must not outlive the fixture; the destructor removes it.
  core::setEndProcessHook([this] { ended = true; });
  panel::registerPanelForm();
  core::fillFormRegistry();
}

PanelFixture::~PanelFixture() {
  core::resetFormRegistryForTests();
  core::setEndProcessHook(nullptr);
  core::appState() = core::AppState{};
  configEnv.reset();
  platform::IniFile::clearCache();
}

// The bytes bypass IniFile, so its cache is cleared or a later read could return the old contents.
void PanelFixture::writeIni(const QByteArray& bytes) {
  testing_support::writeAll(ini(), bytes);
  platform::IniFile::clearCache();
}

void PanelFixture::setKey(const QString& k, const QString& value, const QString& section) {
  platform::IniFile(ini()).write(section, k, value);
}

QString PanelFixture::key(const QString& k, const QString& section) const {
  return platform::IniFile(ini()).read(section, k);
}

// Advances spokenSeen past what it returns: with five lines spoken and spokenSeen at 3, it returns
// the last two and stores 5. Ignoring the result discards earlier speech.
QStringList PanelFixture::spoken() {
  const QStringList all = host->spoken();
  QStringList fresh = all.mid(spokenSeen);
  spokenSeen = all.size();
  return fresh;
}

QString PanelFixture::errorLog() const { return QString::fromUtf8(testing_support::readAll(core::errorLogPath())); }

}  // namespace paneltest
