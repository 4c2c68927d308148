// The save's passwords and mail account: which [Setup] keys change, and in
// which form.
#include <QFile>
#include <QMap>
#include <functional>

#include "core/PasswordScrambler.h"
#include "panel/StoredPasswords.h"
#include "platform/PasswordHash.h"
#include "support/PanelFixture.h"

using namespace paneltest;

namespace {

using Check = std::function<bool(const QString&)>;

// Captures the text by value, since the check is called long after the argument, often a
// temporary, is gone.
Check is(const QString& v) {
  return [v](const QString& s) { return s == v; };
}
// A salted hash differs each time it is made, so it cannot be compared with a fixed text. The form
// is checked first, then the password is verified against it.
Check hashOf(const QString& pw) {
  return [pw](const QString& s) { return platform::isPasswordHash(s) && platform::verifyPassword(s, pw); };
}
// The scrambled form can be turned back, so the check decrypts it; the s != pw part fails a
// password stored as plain text.
Check scrambled(const QString& pw) {
  return [pw](const QString& s) { return s != pw && core::PasswordScrambler::EnigmaDecrypt(s) == pw; };
}

// One save: the settings before the load, what the user does on the panel, and what must have
// changed afterwards. An empty changed map means that the save must leave the [Setup] values
// alone.
struct PasswordCase {
  const char* name;
  std::vector<std::pair<const char*, QString>> stored;  // [Setup] before the load
  std::function<void(panel::ControlPanel&)> act;
  // The names are compared as a whole list, so an unexpected key fails the row just as a missing
  // one does.
  std::map<QString, Check> changed;  // exactly these keys change
  bool failureSpoken = false;
  bool secretServiceRunning = false;
  // Optional; set where the password has to end up in the Secret Service instead of the settings.
  std::function<bool(panel::MemoryMailSecret&)> secretCheck;
};

class PanelSave : public PanelFixture {
 protected:
  // Opens the settings file anew on each call and returns a separate map, so a snapshot taken
  // before a save is not altered by it.
  QMap<QString, QString> setup() {
    QMap<QString, QString> m;
    platform::IniFile f(ini());
    for (const QString& k : f.keys(QStringLiteral("Setup"))) m[k] = f.read(QStringLiteral("Setup"), k);
    return m;
  }
};

// Compared with whole entries of the spoken list, so the leading blank and every word count.
const QString kFailure = QStringLiteral(
    " I tried to add a System Password and I failed, I think you made a mistake. Make sure you have both the text "
    "password box and the voice password box populated.");

// A function and not a constant table, so the hashing and scrambling for the stored values run
// inside the test.
std::vector<PasswordCase> cases() {
  return {
      {"panel password typed",
       {},
       [](panel::ControlPanel& p) {
         p.protectPanelBox->setValue(1);
         p.panelPasswordBox->setText(QStringLiteral("open sesame"));
       },
       {{QStringLiteral("sysklpassenabled"), is(QStringLiteral("1"))},
        {QStringLiteral("sysklpass"), hashOf(QStringLiteral("open sesame"))}}},
      {"panel password ticked but empty",
       {{"syspassenabled", QStringLiteral("1")}, {"systextpass", QStringLiteral("$argon2id$x")},
        {"sysvoicepass", QStringLiteral("abc")}},
       [](panel::ControlPanel& p) { p.protectPanelBox->setValue(1); },
       {{QStringLiteral("syspassenabled"), is(QStringLiteral("0"))},
        {QStringLiteral("systextpass"), is(QStringLiteral(" "))},
        {QStringLiteral("sysvoicepass"), is(QStringLiteral(" "))}},
       true},
      {"lock passwords typed",
       {},
       [](panel::ControlPanel& p) {
         // The two lock passwords are kept in different forms: the typed one as a hash that can
         // only be verified, the voice one scrambled so that its words can be read back.
         p.voiceLockBox->setValue(1);
         p.lockTextPasswordBox->setText(QStringLiteral("typed pw"));
         p.lockVoicePasswordBox->setText(QStringLiteral("open the door"));
       },
       {{QStringLiteral("syspassenabled"), is(QStringLiteral("1"))},
        {QStringLiteral("systextpass"), hashOf(QStringLiteral("typed pw"))},
        {QStringLiteral("sysvoicepass"), scrambled(QStringLiteral("open the door"))}}},
      {"one lock password missing",
       {},
       [](panel::ControlPanel& p) {
         // With the voice password missing nothing is stored, not even the tick or the text
         // password that was given.
         p.voiceLockBox->setValue(1);
         p.lockTextPasswordBox->setText(QStringLiteral("typed pw"));
       },
       {},
       true},
      {"untouched panel password keeps the stored one",
       {{"sysklpassenabled", QStringLiteral("1")}, {"sysklpass", platform::hashPassword(QStringLiteral("kept"))}},
       [](panel::ControlPanel&) {},
       {}},
      {"only the voice password changed",
       {{"syspassenabled", QStringLiteral("1")}, {"systextpass", platform::hashPassword(QStringLiteral("kept"))},
        {"sysvoicepass", core::PasswordScrambler::EnigmaEncrypt(QStringLiteral("old words"))}},
       [](panel::ControlPanel& p) { p.lockVoicePasswordBox->setText(QStringLiteral("new words")); },
       {{QStringLiteral("sysvoicepass"), scrambled(QStringLiteral("new words"))}}},
      {"options unticked: edited boxes store nothing",
       {},
       [](panel::ControlPanel& p) {
         // Editing the boxes is not enough: with both options unticked the save passes over what
         // was typed.
         p.lockTextPasswordBox->setText(QStringLiteral("a"));
         p.lockVoicePasswordBox->setText(QStringLiteral("b"));
         p.panelPasswordBox->setText(QStringLiteral("c"));
       },
       {}},
      {"mail account without a Secret Service",
       {{"checkpop", QStringLiteral("1")}},
       [](panel::ControlPanel& p) {
         // Without a Secret Service the password goes to poppassword in scrambled form. The "0"
         // minutes were already corrected in the box, so checkmin is stored as "1".
         p.popServerBox->setText(QStringLiteral("pop.example.org"));
         p.mailUserBox->setText(QStringLiteral("alice"));
         p.mailPasswordBox->setText(QStringLiteral("mail pw"));
         p.mailIntervalBox->setText(QStringLiteral("0"));
       },
       {{QStringLiteral("popserver"), is(QStringLiteral("pop.example.org"))},
        {QStringLiteral("popuser"), is(QStringLiteral("alice"))},
        {QStringLiteral("poppassword"), scrambled(QStringLiteral("mail pw"))},
        {QStringLiteral("checkmin"), is(QStringLiteral("1"))}}},
      {"mail account with a Secret Service",
       {{"checkpop", QStringLiteral("1")}},
       [](panel::ControlPanel& p) {
         // Same account, but with the service running: poppassword is absent from the changed keys
         // and the password is found in the secret store.
         p.popServerBox->setText(QStringLiteral("pop.example.org"));
         p.mailUserBox->setText(QStringLiteral("alice"));
         p.mailPasswordBox->setText(QStringLiteral("mail pw"));
       },
       {{QStringLiteral("popserver"), is(QStringLiteral("pop.example.org"))},
        {QStringLiteral("popuser"), is(QStringLiteral("alice"))}},
       false,
       true,
       [](panel::MemoryMailSecret& s) { return s.kept == QStringLiteral("mail pw"); }},
      {"mail account while mail checking is off",
       {},
       [](panel::ControlPanel& p) {
         // checkpop is not set in this row, so the filled-in account is not stored at all.
         p.popServerBox->setText(QStringLiteral("pop.example.org"));
         p.mailUserBox->setText(QStringLiteral("alice"));
         p.mailPasswordBox->setText(QStringLiteral("mail pw"));
       },
       {}},
  };
}

TEST_F(PanelSave, PasswordAndMailCases) {
  // Read once before the first row and written back for each, so no row sees what an earlier one
  // saved.
  const QByteArray factory = testing_support::readAll(ini());
  for (const PasswordCase& c : cases()) {
    SCOPED_TRACE(c.name);
    // The form registry is emptied, then the panel is registered and the registry filled again, in
    // that order, so that panel() below gives a form that loads this row's settings and not one
    // holding earlier edits.
    core::resetFormRegistryForTests();
    panel::registerPanelForm();
    core::fillFormRegistry();
    writeIni(factory);
    // Has to come before panel(), because the load reads these values.
    for (const auto& [k, v] : c.stored) setKey(QString::fromUtf8(k), v);
    secret->running = c.secretServiceRunning;
    // Dropped so that a password kept in an earlier row cannot satisfy the check of a later one.
    secret->kept.reset();
    // Taken after the row's stored values are in place but before the load, so a key altered by
    // the load alone would also count as changed.
    const QMap<QString, QString> before = setup();

    auto& p = panel();
    // The password boxes start empty even when a password is stored, so a save has to tell an
    // untouched box from a new password.
    for (QLineEdit* box : {p.lockTextPasswordBox, p.mailPasswordBox, p.lockVoicePasswordBox, p.panelPasswordBox}) EXPECT_TRUE(box->text().isEmpty());
    c.act(p);
    // Throws away what was said so far; the failure message looked for below must come from the
    // save.
    spoken();
    p.save();
    const QMap<QString, QString> after = setup();
    QStringList changedKeys;
    // A key that is new in the file has an empty value in the earlier snapshot, so it counts as
    // changed as soon as it holds some text.
    for (auto it = after.begin(); it != after.end(); ++it)
      if (before.value(it.key()) != it.value()) changedKeys << it.key();
    QStringList expectedKeys;
    for (const auto& [k, check] : c.changed) expectedKeys << k;
    changedKeys.sort();
    expectedKeys.sort();
    EXPECT_EQ(changedKeys, expectedKeys);
    for (const auto& [k, check] : c.changed) EXPECT_TRUE(check(after.value(k))) << k.toStdString();
    EXPECT_EQ(spoken().contains(kFailure), c.failureSpoken);
    if (c.secretCheck) EXPECT_TRUE(c.secretCheck(*secret));
    // Once a save has written, group and others may neither read nor write the file.
    if (!c.changed.empty()) {
      EXPECT_EQ(QFile(ini()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                              QFile::WriteOther),
                QFile::Permissions());
    }
    // A second save without changes writes no password key.
    const QByteArray once = testing_support::readAll(ini());
    // Compared byte for byte. A password hashed or stored again would show here, since a new salt
    // gives a different text for the same password.
    p.save();
    EXPECT_EQ(testing_support::readAll(ini()), once);
  }
}

TEST_F(PanelSave, TheStoredMailPasswordIsWhatTheMainWindowReads) {
  setKey(QStringLiteral("checkpop"), QStringLiteral("1"));
  auto& p = panel();
  p.popServerBox->setText(QStringLiteral("pop.example.org"));
  p.mailUserBox->setText(QStringLiteral("alice"));
  p.mailPasswordBox->setText(QStringLiteral("mail pw"));
  p.save();
  // Goes in through the box and comes out through the reading function, so the test does not
  // depend on the form in which the password is stored.
  EXPECT_EQ(panel::storedMailPassword(), QStringLiteral("mail pw"));
  // A later save that leaves the password box untouched keeps it.
  p.mailUserBox->setText(QStringLiteral("bob"));
  p.mailPasswordBox->clear();
  p.save();
  EXPECT_TRUE(spoken().contains(QStringLiteral(" you must enter a password on the email tab.")));
}

TEST_F(PanelSave, AnUntouchedMailPasswordIsKeptWhenTheAccountChanges) {
  setKey(QStringLiteral("checkpop"), QStringLiteral("1"));
  // Stored in scrambled form before the load, as a save without a Secret Service leaves it.
  setKey(QStringLiteral("poppassword"), core::PasswordScrambler::EnigmaEncrypt(QStringLiteral("kept pw")));
  auto& p = panel();
  p.popServerBox->setText(QStringLiteral("pop2.example.org"));
  p.mailUserBox->setText(QStringLiteral("carol"));
  // The password box was never touched. Its emptiness must not be taken for a new, empty password
  // when the server and user change.
  p.save();
  EXPECT_EQ(key(QStringLiteral("popserver")), QStringLiteral("pop2.example.org"));
  EXPECT_EQ(panel::storedMailPassword(), QStringLiteral("kept pw"));
  // A completed save takes the change mark off the account again.
  EXPECT_FALSE(p.MailSettingsChanged);
}

}  // namespace


namespace {

// Each row stores one form of the panel password, tries a typed one and looks at whether the
// stored text was rewritten. Only a correct password for the scrambled form may cause that; a
// wrong one leaves the text as it is.
TEST_F(PanelSave, StoredPasswordsAreCheckedAgainstTheirHashAndOldFormsUpgradedOnce) {
  struct Case {
    const char* name;
    QString stored;
    QString typed;
    bool match;
    bool upgraded;
  };
  // In the first cleared row the typed blank equals the stored text and must still fail: the blank
  // means that no password is set, not that the password is a blank.
  const Case cases[] = {
      {"hash, right", platform::hashPassword(QStringLiteral("pw one")), QStringLiteral("pw one"), true, false},
      {"hash, wrong case", platform::hashPassword(QStringLiteral("pw one")), QStringLiteral("PW ONE"), false, false},
      {"scrambled, right", core::PasswordScrambler::EnigmaEncrypt(QStringLiteral("old pw")), QStringLiteral("old pw"), true,
       true},
      {"scrambled, wrong", core::PasswordScrambler::EnigmaEncrypt(QStringLiteral("old pw")), QStringLiteral("old"), false,
       false},
      {"cleared", QStringLiteral(" "), QStringLiteral(" "), false, false},
      {"cleared, empty typed", QStringLiteral(" "), QString(), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setKey(QStringLiteral("sysklpass"), c.stored);
    EXPECT_EQ(panel::panelPasswordMatches(c.typed), c.match);
    const QString now = key(QStringLiteral("sysklpass"));
    // A rewrite is detected by comparing the text before and after, so a matching hash must stay
    // exactly the same text.
    EXPECT_EQ(now != c.stored, c.upgraded);
    if (c.upgraded) {
      EXPECT_TRUE(platform::verifyPassword(now, c.typed));
      // This second match is against the new hash, which shows that the same password still works
      // after the upgrade.
      EXPECT_TRUE(panel::panelPasswordMatches(c.typed));
    }
  }
}

}  // namespace
