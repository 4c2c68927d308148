// The address book's voice commands: dialing ("CL"), writing ("EM") and
// showing ("SW") a contact, with the dialer's answers and the record window.
#include "commands/ContactCommands.h"
#include "commands/ContactWindow.h"
#include "platform/Dialer.h"
#include "platform/Launcher.h"
#include "TestHelpers.h"
#include "test_dispatch_fixture.h"

namespace {

using commands::Section;
using dispatchtest::DispatchFixture;

// Three contacts that differ in what they offer: one with every kind of awkward character, one
// with neither phone nor mail, and one whose phone is a single blank.
class Contacts : public DispatchFixture {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a main
    // window.
    ASSERT_NE(start(), nullptr);
    // Puts the real contact commands behind the dispatcher's contact hook; without a hook, a "CL"
    // name ends in an error record instead of a call.
    commands::installContactCommands();
    // phone, name, VoiceCommand, address, address2, city, state, postcode, email
    zed = add(Section::DataBase, {"555 12/34#9", "Zed", "zed", "1 Main St", "", "Springfield", "IL", "62701",
                                  "zed.o'neil+x@example.org?cc=boss@example.org"});
    bare = add(Section::DataBase, {"", "Bare", "bare", "", "", "", "", "", ""});
    blank = add(Section::DataBase, {" ", "Blank", "blank", "", "", "", "", "", ""});
    // The records were added after start(), and names are looked up in the registered tables, so
    // they must be registered before a command can find them.
    window()->AddCommands();
    settle();
  }
  // Null as long as no contact window has been loaded, which the tests use to tell that nothing
  // was shown.
  commands::ContactWindow* form() const { return dynamic_cast<commands::ContactWindow*>(core::loadedForm(QStringLiteral("Form4"))); }
  int zed = 0, bare = 0, blank = 0;
};

TEST_F(Contacts, CallOpensTheEncodedTelAddress) {
  command(QStringLiteral("CLZed"));
  // The blank becomes %20, the slash %2F and the hash %23. Left as it is, a hash would begin the
  // fragment of the address and cut the final 9 off the number.
  EXPECT_EQ(launched(), QStringList{QStringLiteral("address tel:555%2012%2F34%239")});
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(errorLog(), QString());
}

TEST_F(Contacts, MailOpensTheEncodedMailtoAddress) {
  command(QStringLiteral("EMZed"));
  EXPECT_EQ(launched(),
            QStringList{QStringLiteral("address mailto:zed.o%27neil+x@example.org%3Fcc%3Dboss@example.org")});
}

TEST_F(Contacts, MissingPhoneOrMailIsSaidAndNothingOpens) {
  command(QStringLiteral("CLBare"));
  command(QStringLiteral("EMBare"));
  EXPECT_EQ(spoken(), (QStringList{QStringLiteral("This database entry does not have a phone number"),
                                   QStringLiteral("This database entry does not have a e mail address.")}));
  // Checked before the next command, since the launcher's list keeps growing within a test.
  EXPECT_TRUE(launched().isEmpty());
  // A single blank is a number and is dialled as it is.
  command(QStringLiteral("CLBlank"));
  EXPECT_EQ(launched(), QStringList{QStringLiteral("address tel:%20")});
}

TEST_F(Contacts, NamesMatchExactlyWithCase) {
  // Each name misses for its own reason: the prefix in lower case, the name in lower case (which
  // is also Zed's voice command), a blank in between, an unknown person, and a prefix with no name
  // after it.
  for (const char* name : {"clZed", "CLzed", "CL Zed", "SWNobody", "EM"}) command(QString::fromLatin1(name));
  EXPECT_TRUE(launched().isEmpty());
  EXPECT_TRUE(spoken().isEmpty());
  EXPECT_EQ(form(), nullptr);
}

TEST_F(Contacts, ShowSpeaksEightFieldsAndShowsTheStoredRecord) {
  // Changed in the file without a registration: the record window shows the
  // new number, while dialing still uses the registered one.
  commands::CommandStore(ini()).change(Section::DataBase, zed, {{QStringLiteral("phone"), QStringLiteral("999")}});
  // One backslash is stored here. It tells the two outputs apart: speech doubles it, the window
  // shows it as stored.
  commands::CommandStore(ini()).change(Section::DataBase, zed,
                                       {{QStringLiteral("city"), QStringLiteral("Back\\slash")}});
  command(QStringLiteral("SWZed"));
  // After the announcement come name, both address lines, city, state, postcode, phone and mail,
  // each followed by a blank. The empty second address line is not skipped but spoken as a lone
  // blank, and the voice command is not spoken at all.
  EXPECT_EQ(spoken(), (QStringList{QStringLiteral("Database entry found."), QStringLiteral("Zed "),
                                   QStringLiteral("1 Main St "), QStringLiteral(" "), QStringLiteral("Back\\\\slash "),
                                   QStringLiteral("IL "), QStringLiteral("62701 "), QStringLiteral("999 "),
                                   QStringLiteral("zed.o'neil+x@example.org?cc=boss@example.org ")}));
  commands::ContactWindow* f = form();
  // Has to stop the test on failure, as the window is used from here on.
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Database entry Found!!"));
  EXPECT_EQ(f->voiceCommandBox->text(), QStringLiteral("zed"));
  EXPECT_EQ(f->phoneBox->text(), QStringLiteral("999"));
  EXPECT_EQ(f->cityBox->text(), QStringLiteral("Back\\slash"));
  EXPECT_EQ(f->callHintLabel->text(), QStringLiteral("Say: Call  (Voice Command) to call this person."));
  // The window only displays, so each text box in it must be disabled. The loop finds the boxes by
  // type and therefore covers one added later.
  for (QLineEdit* box : f->findChildren<QLineEdit*>()) EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
  const QStringList requests = log();
  // The filter looks for the word anywhere in a request, so the exact number and wording of these
  // animation requests are left open.
  EXPECT_TRUE(requests.filter(QStringLiteral("read")).size() >= 1) << requests.join(u'\n').toStdString();
  EXPECT_TRUE(requests.filter(QStringLiteral("restpose")).size() >= 1);
  // Showing the record read 999 from the file but must not have refreshed the registered tables,
  // so the call still goes to the old number.
  command(QStringLiteral("CLZed"));
  EXPECT_EQ(launched(), QStringList{QStringLiteral("address tel:555%2012%2F34%239")});
}

// A key that is absent is not the same as an empty value: the empty one is spoken as a blank, the
// absent one shows a marker.
TEST_F(Contacts, AMissingKeyShowsNotFound) {
  QFile f(ini());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray text = f.readAll();
  f.close();
  // The key is renamed in the raw bytes of the file, which leaves the record without a postcode
  // key while its other keys stay in place.
  text.replace(QStringLiteral("postcode(%1)=").arg(bare).toUtf8(), "removed=");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
  f.close();
  // No registration is needed after the edit: the name is found in the registered tables, and the
  // record itself is read from the file when shown.
  command(QStringLiteral("SWBare"));
  ASSERT_NE(form(), nullptr);
  EXPECT_EQ(form()->postalCodeBox->text(), QStringLiteral("[NOT FOUND]"));
  // The marker goes through the same path as a real value, so it too is spoken with a blank after
  // it.
  EXPECT_TRUE(spoken().contains(QStringLiteral("[NOT FOUND] ")));
}

// An answer the dialer can give and the message the user must see for it.
struct DialCase {
  platform::DialResult answer;
  const char* message;  // empty: none
};

class DialAnswers : public Contacts, public ::testing::WithParamInterface<DialCase> {};

TEST_P(DialAnswers, AreShownAsTheyCome) {
  // Takes the place of the dialer behind the "CL" command, noting each call and giving the answer
  // set below, so nothing reaches the launcher.
  auto dialer = std::make_shared<platform::RecordingDialer>();
  platform::ScopedService<platform::Dialer> guard(dialer);
  dialer->answer = GetParam().answer;
  command(QStringLiteral("CLZed"));
  // Exactly one attempt, whatever the answer: a full queue or a refusal is not tried again.
  ASSERT_EQ(dialer->calls.size(), 1u);
  // The dialer receives the number as stored. The encoding seen in the launcher tests belongs to
  // building the "tel:" address, a later step.
  EXPECT_EQ(dialer->calls[0].number, QStringLiteral("555 12/34#9"));
  EXPECT_EQ(dialer->calls[0].app, QStringLiteral("PhoneDialer"));
  EXPECT_EQ(dialer->calls[0].party, QStringLiteral("Zed"));
  // Tests the first character, so "no message" has to be an empty string and never a null pointer.
  if (*GetParam().message) {
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], QString::fromUtf8(GetParam().message));
  } else {
    EXPECT_TRUE(messages().empty());
  }
}

// The cases carry no label, so each is named by its position in this list, 0 to 3.
INSTANTIATE_TEST_SUITE_P(
    Table, DialAnswers,
    ::testing::Values(DialCase{platform::DialResult::Accepted, ""},
                      DialCase{platform::DialResult::NoApplication,
                               "Error connecting to number:  'PhoneDailer not installed?"},
                      DialCase{platform::DialResult::QueueFull, "Error connecting to number: Error : -3."},
                      DialCase{platform::DialResult::Refused, "Error connecting to number: "}),
    [](const auto& info) { return std::to_string(info.index); });

// What the desktop answered for the "tel:" or "mailto:" address.
TEST_F(Contacts, TheDesktopsAnswerDecidesWhatTheUserIsTold) {
  using Kind = platform::AddressOutcome::Kind;
  struct Case {
    const char* command;
    Kind kind;
    const char* message;  // empty: none
  };
  // Mail messages name the address and end with the desktop's own explanation. Call messages leave
  // the explanation out, so a failed call ends right after the colon.
  const Case cases[] = {
      {"CLZed", Kind::Accepted, ""},
      {"CLZed", Kind::NoHandler, "Error connecting to number:  'PhoneDailer not installed?"},
      {"CLZed", Kind::Failed, "Error connecting to number: "},
      {"EMZed", Kind::Accepted, ""},
      {"EMZed", Kind::NoHandler,
       "Cannot open a new mail to zed.o'neil+x@example.org?cc=boss@example.org: no program is set up"},
      {"EMZed", Kind::Failed, "Cannot open a new mail to zed.o'neil+x@example.org?cc=boss@example.org: it failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(int(c.kind)));
    // messages() is built from this list, and a message left by the previous case would spoil the
    // count of one.
    dialogs->asked.clear();
    // The explanation is filled in for an accepted address as well; the empty message in those
    // rows shows that it is then ignored.
    launcher->addressAnswer = {c.kind, c.kind == Kind::NoHandler ? QStringLiteral("no program is set up")
                                                                 : QStringLiteral("it failed")};
    command(QString::fromLatin1(c.command));
    if (*c.message) {
      ASSERT_EQ(messages().size(), 1u);
      EXPECT_EQ(messages()[0], QString::fromUtf8(c.message));
    } else {
      EXPECT_TRUE(messages().empty());
    }
  }
}

// The real desktop, with its handler list in private folders: without a
// "tel:" handler the call is told as not possible and nothing is started
// (before, the opener's start counted as a dial); with one, the handler gets
// the number; a handler that fails is told too.
TEST_F(Contacts, ACallIsDoneOnlyWhenAHandlerTookIt) {
  // An empty text means both tools are there. Without them the test cannot say anything and is
  // skipped, not failed.
  if (const QString why = testing_support::missingTool({"xdg-mime", "xdg-open"}); !why.isEmpty())
    GTEST_SKIP() << why.toStdString();
  // Declared first and so destroyed last: the folders outlive the services and the variables that
  // point into them.
  QTemporaryDir desk;
  const QString dialled = desk.path() + QStringLiteral("/dialled");
  // The guards are held by pointer, so the vector can grow without copying or moving one.
  std::vector<std::unique_ptr<testing_support::EnvGuard>> env;
  for (const auto& [name, value] : std::vector<std::pair<const char*, QString>>{
           {"XDG_DATA_HOME", desk.path() + "/data"},     {"XDG_CONFIG_HOME", desk.path() + "/config"},
           {"XDG_DATA_DIRS", desk.path() + "/sysdata"},  {"XDG_CONFIG_DIRS", desk.path() + "/sysconfig"},
           {"DISPLAY", ":77"},                           {"XDG_CURRENT_DESKTOP", ""},
           {"DESKTOP_SESSION", ""},                      {"KDE_FULL_SESSION", ""},
           {"GNOME_DESKTOP_SESSION_ID", ""},             {"DBUS_SESSION_BUS_ADDRESS", ""},
           {"BROWSER", "false"}})
    env.push_back(std::make_unique<testing_support::EnvGuard>(name, value));
  // Made after the variables are set, so that whatever the launcher and the dialer take from the
  // environment is the private desktop.
  platform::ScopedService<platform::Launcher> real(platform::Launcher::createReal());
  platform::ScopedService<platform::Dialer> dialer(platform::Dialer::createReal());
  auto callUntilAnswered = [&] {
    // Both signs of an answer, the message and the file, must be gone before the command, or the
    // wait would end at once on those of the round before.
    dialogs->asked.clear();
    QFile::remove(dialled);
    command(QStringLiteral("CLZed"));
    // The answer comes from the event loop: a message, or the number dialled.
    return testing_support::pumpUntil([&] { return !messages().empty() || QFile::exists(dialled); }, 30000);
  };

  // First round: the private folders hold no handler yet, so a message has to come and no file.
  ASSERT_TRUE(callUntilAnswered());
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], QStringLiteral("Error connecting to number:  'PhoneDailer not installed?"));
  EXPECT_FALSE(QFile::exists(dialled));

  // The same handler takes the number in both rounds; only its exit status differs, and that alone
  // must decide whether the user is told of an error.
  for (int exitCode : {0, 1}) {
    SCOPED_TRACE(exitCode);
    const QString script = desk.path() + QStringLiteral("/dial.sh");
    // The number is written under another name and then moved into place. The test waits for the
    // file to exist, and would otherwise be able to read it half written.
    testing_support::writeAll(script, QStringLiteral("#!/bin/sh\necho \"$1\" > '%1.part'\nmv '%1.part' '%1'\nexit %2\n")
                                          .arg(dialled)
                                          .arg(exitCode)
                                          .toUtf8());
    // The desktop entry names the script itself as its command, so it has to be executable.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    testing_support::writeAll(desk.path() + "/data/applications/testdialer.desktop",
                              "[Desktop Entry]\nType=Application\nName=Dialer\nExec=" + script.toUtf8() +
                                  " %u\nMimeType=x-scheme-handler/tel;\n");
    // The entry above makes the handler known; this line makes it the default for "tel:"
    // addresses.
    testing_support::writeAll(desk.path() + "/config/mimeapps.list",
                              "[Default Applications]\nx-scheme-handler/tel=testdialer.desktop\n");
    ASSERT_TRUE(callUntilAnswered());
    // The wait above also ends on a message, so the file is waited for on its own before it is
    // read.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return QFile::exists(dialled); }, 30000));
    EXPECT_EQ(testing_support::readAll(dialled).trimmed(), QByteArray("tel:555%2012%2F34%239"));
    if (exitCode == 0) {
      // No message follows: the handler took the number.
      testing_support::pumpUntil([&] { return !messages().empty(); }, 1500);
      // An absent message cannot be waited for, so the event loop was given up to 1.5 seconds in
      // which a late one could have arrived.
      EXPECT_TRUE(messages().empty());
    } else {
      // The message comes later than the file: the script writes the number first, and its status
      // is known only when it ends.
      EXPECT_TRUE(testing_support::pumpUntil([&] { return !messages().empty(); }, 30000));
      ASSERT_EQ(messages().size(), 1u);
      EXPECT_EQ(messages()[0], QStringLiteral("Error connecting to number: "));
    }
  }
}

}  // namespace
