// The web-sites page's bookmarks tree: the user's browser bookmarks, built at
// the panel's load and again when the user types t in the tree; clicking a
// bookmark offers "Add Site To Zedod Ovudedudo", which fills the page's
// address and name boxes.
#include <QCursor>
#include <QIcon>
#include <QStyle>
#include <QKeyEvent>

#include "core/ErrorReport.h"
#include "core/EventGuard.h"
#include "core/FormRegistry.h"
#include "panel/Favourites.h"
#include "panel/WebSiteMenuHolder.h"
#include "panel/ControlPanel.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace panel {

namespace {

constexpr int kAddressRole = Qt::UserRole;
constexpr int kSiteRole = Qt::UserRole + 1;

// A folder shows open while it is selected.
QIcon folderIcon(const QStyle* style) {
  QIcon icon = style->standardIcon(QStyle::SP_DirClosedIcon);
  const QIcon open = style->standardIcon(QStyle::SP_DirOpenIcon);
  for (const QSize& size : open.availableSizes()) icon.addPixmap(open.pixmap(size), QIcon::Selected);
  return icon;
}

void addNodes(QTreeWidgetItem* parent, const Favourite& f, const QStyle* style) {
  for (const Favourite& child : f.children) {
    auto* item = new QTreeWidgetItem(parent, {child.title});
    item->setData(0, kAddressRole, child.address);
    item->setData(0, kSiteRole, child.kind == Favourite::Kind::Site);
    item->setToolTip(0, child.kind == Favourite::Kind::Note ? child.title : child.address);
    switch (child.kind) {
      case Favourite::Kind::Site:
        item->setIcon(0, style->standardIcon(QStyle::SP_FileLinkIcon));
        break;
      case Favourite::Kind::Note:
        item->setIcon(0, style->standardIcon(QStyle::SP_MessageBoxWarning));
        break;
      case Favourite::Kind::Folder:
        item->setIcon(0, folderIcon(style));
        addNodes(item, child, style);
        break;
    }
  }
}

}  // namespace

void ControlPanel::buildFavouritesTree(const QString& rootText) {
  favouritesTree->clear();
  const Favourite all = collectFavourites(platform::service<platform::SystemInfo>().homeDir(), rootText);
  auto* root = new QTreeWidgetItem(favouritesTree, {rootText});
  root->setData(0, kSiteRole, false);
  root->setIcon(0, style()->standardIcon(QStyle::SP_DirHomeIcon));
  addNodes(root, all, style());
  root->setExpanded(true);
}

void ControlPanel::favouriteClicked(QTreeWidgetItem* Node) {
  core::handled(QStringLiteral("frmOptions.TreeView1_NodeClick(Node)"), [&] {
    if (!Node || !Node->data(0, kSiteRole).toBool()) return;
    currentFavourite_.emplace(Node->text(0), Node->data(0, kAddressRole).toString());
    auto* menu = core::formAs<WebSiteMenuHolder>(QStringLiteral("frm_Menu3"));
    // A click and the activation of the same press open it once.
    if (!menu || menu->popupMenu->isVisible()) return;
    const QRect at = favouritesTree->visualItemRect(Node);
    const QPoint where = favouritesTree->viewport()->rect().contains(favouritesTree->viewport()->mapFromGlobal(QCursor::pos()))
                             ? QCursor::pos()
                             : favouritesTree->viewport()->mapToGlobal(at.bottomLeft());
    // The item is ready at once: Enter chooses it, and a screen reader says it.
    menu->popupMenu->popup(where, menu->addSiteAction);
    menu->popupMenu->setActiveAction(menu->addSiteAction);
  });
}

void ControlPanel::favouritesKeyPressed(int KeyAscii) {
  core::handled(QStringLiteral("frmOptions.TreeView1_KeyPress(KeyAscii)"), [&] { return core::Args::single(KeyAscii); },
                [&] {
                  if (KeyAscii == 't') buildFavouritesTree(QStringLiteral("Internet Favorites"));
                });
}

void ControlPanel::addCurrentFavourite() {
  if (!currentFavourite_) return;
  siteAddressBox->setText(currentFavourite_->second);
  siteNameBox->setText(currentFavourite_->first);
}

void ControlPanel::connectFavourites() {
  connect(favouritesTree, &QTreeWidget::itemClicked, this,
          core::guardedSlot(QStringLiteral("frmOptions.TreeView1_NodeClick(Node)"),
                            [this](QTreeWidgetItem* item, int) { favouriteClicked(item); }));
  // Enter on a bookmark opens the menu too.
  connect(favouritesTree, &QTreeWidget::itemActivated, this,
          core::guardedSlot(QStringLiteral("frmOptions.TreeView1_NodeClick(Node)"),
                            [this](QTreeWidgetItem* item, int) { favouriteClicked(item); }));
  favouritesTree->installEventFilter(this);
}

}  // namespace panel
