#pragma once
// "Menus": the holder of the web-sites page's popup menu, never shown as a
// window. Its one item, "Add Site To Zedod Ovudedudo", copies the bookmark
// clicked last into the page's address and name boxes.
#include <QAction>
#include <QMenu>
#include <QWidget>

namespace panel {

class WebSiteMenuHolder : public QWidget {
  Q_OBJECT
 public:
  explicit WebSiteMenuHolder(QWidget* parent = nullptr);
  void load();
  void addSiteTriggered();

  QMenu* popupMenu = nullptr;    // "Popupurl"
  QAction* addSiteAction = nullptr;  // "Add Site To Zedod Ovudedudo"
};

// Gives the form registry the menu holder ("frm_Menu3").
void registerMenuForm();

}  // namespace panel
