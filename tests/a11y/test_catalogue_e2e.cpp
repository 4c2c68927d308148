// The command catalogue in the real program, through AT-SPI: the main
// window's "View / Print All Voice Commands" item opens it with the built-in
// and the stored phrases; its "Print All Commands" item, with no printer to
// be had, tells the user so; "Close This Window" closes it.
#include <gtest/gtest.h>

#include <QStandardPaths>

#include "Atspi.h"
#include "platform/IniFile.h"

#include "../character/support/KelmoriRun.h"

namespace {

using atspi_test::Node;
using atspi_test::showing;

TEST(CatalogueEndToEnd, TheViewItemListsEveryPhraseAndAFailedPrintIsTold) {
  for (const char* tool : {"Xvfb", "dbus-run-session"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is missing";
  atspi_test::Bus& bus = atspi_test::Bus::instance();
  ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
  kelmori_run::XvfbServer xvfb;
  ASSERT_TRUE(xvfb.ok());
  kelmori_run::KelmoriRun run(QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori"),
                              QStringLiteral(KELMORI_SOURCE_DIR "/data"));
  platform::IniFile(run.ini()).apply({{"Setup", "RunSetup", "1"},
                                      {"Setup", "listenalways", "0"},
                                      {"Setup", "personality", "0"},
                                      {"Setup", "checkmails", "0"},
                                      {"Macros", "Amountofentrys", "1"},
                                      {"Macros", "MACROVC(1)", "tidy my desk"}});
  // No print server to reach: printing cannot happen, whatever the machine has.
  QProcessEnvironment extra;
  extra.insert(QStringLiteral("CUPS_SERVER"), QStringLiteral("127.0.0.1:9"));
  run.addEnvironment(bus.environment(extra));
  ASSERT_TRUE(run.start(xvfb.display()));

  Node app = atspi_test::application(QStringLiteral("kelmori"), run.process()->processId(), 120000);
  ASSERT_TRUE(app) << "kelmori did not appear on the accessibility bus";
  Node view = showing(app, QStringLiteral("push button"), QStringLiteral("View / Print All Voice Commands"), 120000);
  ASSERT_TRUE(view) << atspi_test::dump(app).toStdString();
  QString error;
  ASSERT_TRUE(view.press(&error)) << error.toStdString();

  Node catalogue = atspi_test::window(app, QStringLiteral("Viewing All Defined Voice Commands"), 60000);
  ASSERT_TRUE(catalogue) << atspi_test::dump(app, 2).toStdString();
  for (const QString& phrase : {QStringLiteral("KELMORA BUILT IN VOICE COMMANDS"), QStringLiteral("Secure Computer"),
                                QStringLiteral("ADVANCED MACRO SCRIPTS - VOICE COMMANDS"),
                                QStringLiteral("tidy my desk")})
    EXPECT_TRUE(catalogue.find([&](const Node& n) { return n.name() == phrase; })) << phrase.toStdString();

  Node print = showing(catalogue, QStringLiteral("push button"), QStringLiteral("Print All Commands"));
  ASSERT_TRUE(print) << atspi_test::dump(catalogue).toStdString();
  // The message box is modal: the press may be answered only once it closes.
  print.press(&error);
  Node told = atspi_test::waitFor(
      [&] { return app.find([](const Node& n) { return n.name().contains(QStringLiteral("could not be printed")); }); },
      60000);
  ASSERT_TRUE(told) << atspi_test::dump(app, 3).toStdString();
  Node ok = showing(app, QStringLiteral("push button"), QStringLiteral("OK"), 30000);
  ASSERT_TRUE(ok) << atspi_test::dump(app, 3).toStdString();
  ok.press(&error);

  Node close = showing(catalogue, QStringLiteral("push button"), QStringLiteral("Close This Window"));
  ASSERT_TRUE(close) << atspi_test::dump(catalogue).toStdString();
  ASSERT_TRUE(close.press(&error)) << error.toStdString();
  EXPECT_TRUE(atspi_test::waitFor(
      [&] { return atspi_test::window(app, QStringLiteral("Viewing All Defined Voice Commands"), 100) ? Node() : app; },
      30000))
      << "the catalogue is still open";
}

}  // namespace
