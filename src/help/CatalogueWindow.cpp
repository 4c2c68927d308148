// The command catalogue window and its printout.
#include "help/CatalogueWindow.h"

#include <QVBoxLayout>

#include "character/MainWindow.h"
#include "commands/Dispatcher.h"
#include "core/AppState.h"
#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/EventGuard.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "help/Catalogue.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "platform/Service.h"
#include "platform/TaskPane.h"
#include "platform/WindowKeys.h"

namespace help {

namespace {
// Shows the command catalogue in a window with a small task pane, and prints it on request. The
// constructor builds the widgets and then calls load, which fills the list and the pane. A click
// in the pane reaches taskItemClicked, which prints or closes. Printing builds the catalogue anew
// for the printer instead of using the list on screen. provideCatalogueForm registers the window's
// creator and the print service with the rest of the program.
constexpr int px(int twips) { return twips / 15; }
}  // namespace

CatalogueWindow::CatalogueWindow() {
  setObjectName(QStringLiteral("Form3"));
  // The object deletes itself when closed, so a pointer to it must not be kept beyond that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint);
  setWindowTitle(QStringLiteral("Viewing All Defined Voice Commands"));
  platform::closeOnEscape(this);
  // Sizes are given in twips, at 15 to the pixel: this makes 596 by 454 pixels.
  resize(px(8940), px(6810));

  catalogueList = new QListWidget(this);
  catalogueList->setObjectName(QStringLiteral("List1"));
  catalogueList->setAccessibleName(QStringLiteral("All Defined Voice Commands"));
  catalogueList->setMinimumSize(px(8655), px(4740));
  taskPane = new platform::TaskPane(this);
  taskPane->setObjectName(QStringLiteral("vbalExplorerBarCtl3"));
  taskPane->setFixedHeight(px(1860));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(px(120), px(120), 0, 0);
  // The stretch factor gives extra height to the list; the pane below keeps its fixed 124 pixels.
  layout->addWidget(catalogueList, 1);
  layout->addWidget(taskPane);
  connect(taskPane, &platform::TaskPane::itemClick, this,
          core::guardedSlot(QStringLiteral("Form3.vbalExplorerBarCtl3_ItemClick"), this,
                            &CatalogueWindow::taskItemClicked));
  // Comes last because it uses both widgets created above.
  load();
}

void CatalogueWindow::load() {
  core::handled(QStringLiteral("Form3.Form_Load"), [this] {
    // A true result ends the loading here, with the list and the pane left unfilled.
    if (core::Language::Load_from_Lang_File(this)) return;
    core::Utilities::CenterForm(this);
    QFont bold = catalogueList->font();
    bold.setBold(true);
    catalogueList->setFont(bold);
    // Declared outside the try block, so the lines added before an exception can still be shown in
    // the handler.
    std::vector<platform::PrintLine> lines;
    auto show = [&] {
      for (const platform::PrintLine& l : lines) catalogueList->addItem(l.text);
    };
    try {
      buildCatalogue(CatalogueFor::Window, core::appState().SettingsPath, catalogueDictationFile(), lines);
    } catch (...) {
      // Shows what was built before the failure, then passes the error on; buildPane is not
      // reached in that case.
      show();
      throw;
    }
    show();
    buildPane();
  });
}

void CatalogueWindow::buildPane() {
  platform::TaskPane& pane = *taskPane;
  // Redrawing is off until the bar and its items are all in place.
  pane.setRedraw(false);
  character::MainWindow* main = character::mainWindow();
  // The main window's icons are used while it exists; otherwise the application's own lists stand
  // in.
  pane.setItemImageList(main ? main->itemIcons : platform::ImageList::appItemIcons());
  pane.setTitleImageList(main ? main->titleIcons : platform::ImageList::appTitleIcons());
  pane.addBar(QStringLiteral("VPCOMMAND"), QStringLiteral("View / Print All Voice Commands"),
              QStringLiteral("These tasks apply to all defined voice commands."), 10, true);
  // The first text names the bar the item goes into, and PRINTV is the key that taskItemClicked
  // compares, so both must match.
  pane.addItem(QStringLiteral("VPCOMMAND"), {QStringLiteral("PRINTV"), QStringLiteral("Print All Commands"), 40});
  pane.addItem(QStringLiteral("VPCOMMAND"), {QStringLiteral("EXIT2MAINV"), QStringLiteral("Close This Window"), 20});
  pane.setRedraw(true);
}

void CatalogueWindow::printCatalogue() {
  try {
    std::vector<platform::PrintLine> lines;
    buildCatalogue(CatalogueFor::Print, core::appState().SettingsPath, catalogueDictationFile(), lines);
    try {
      platform::service<platform::Printer>().print(QStringLiteral("Kelmora Voice Commands"), lines, 12);
    } catch (const platform::PrintError& e) {
      // Turned into error 482 so that the outer handler can read it like the errors of
      // buildCatalogue.
      core::raise(482, QStringLiteral("Printer error: %1").arg(QString::fromUtf8(e.what())));
    }
  } catch (...) {
    // The user asked for a printout: a failure is said, not only logged.
    const core::TrailError e = core::currentError();
    platform::service<platform::Dialogs>().message(
        QStringLiteral("The voice commands could not be printed: ") + e.description, QString(), platform::Buttons::Ok,
        platform::Icon::Critical);
    // Comes after the message, because passing the error on leaves this function.
    core::passOn(QStringLiteral("Form3.printit"));
  }
}

void CatalogueWindow::taskItemClicked(const QString& key) {
  core::handled(
      QStringLiteral("Form3.vbalExplorerBarCtl3_ItemClick(itm)"), [&] { return core::Args{key}; },
      [&] {
        // Keys other than these two are ignored.
        if (key == u"PRINTV") printCatalogue();
        else if (key == u"EXIT2MAINV") close();
      });
}

void provideCatalogueForm() {
  core::provideForm(QStringLiteral("Form3"), [] { return new CatalogueWindow; });
  commands::engineServices().printit = [] {
    // Without a window from the registry, nothing is printed.
    if (auto* f = core::formAs<CatalogueWindow>(QStringLiteral("Form3"))) f->printCatalogue();
  };
}

}  // namespace help
