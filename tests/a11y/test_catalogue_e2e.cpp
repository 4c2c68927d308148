// The command catalogue in the real program, through AT-SPI: the main
// window's "View / Print All Voice Commands" item opens it with the built-in
// and the stored phrases; its "Print All Commands" item, with no printer to
// be had, tells the user so; "Close This Window" closes it.
#include <gtest/gtest.h>

#include <QStandardPaths>

#include "KelmoriOnBus.h"
#include "platform/IniFile.h"

#include "../character/support/KelmoriRun.h"

namespace {

using atspi_test::Node;
using atspi_test::showing;

TEST(CatalogueEndToEnd, TheViewItemListsEveryPhraseAndAFailedPrintIsTold) {
  if (const QString why = a11y_test::missingTool(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  a11y_test::ProgramOnBus kelmori;
  ASSERT_EQ(kelmori.notReady(), QString());
  kelmori.settings(false, {{"Macros", "Amountofentrys", "1"}, {"Macros", "MACROVC(1)", "tidy my desk"}});
  // No print server to reach: printing cannot happen, whatever the machine has.
  QProcessEnvironment extra;
  extra.insert(QStringLiteral("CUPS_SERVER"), QStringLiteral("127.0.0.1:9"));

  Node app = kelmori.start(extra);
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
  // The message box is modal: the press is answered before it opens (a
  // tool left waiting for the dialog to close gets no answer).
  ASSERT_TRUE(print.press(&error)) << error.toStdString();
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
