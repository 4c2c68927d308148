// The web-sites page's popup menu and the hidden form that holds it.
#include "panel/WebSiteMenuHolder.h"

#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/EventGuard.h"
#include "core/FormRegistry.h"
#include "panel/ControlPanel.h"
#include "platform/WindowKeys.h"

namespace panel {

WebSiteMenuHolder::WebSiteMenuHolder(QWidget* parent) : QWidget(parent) {
  // The same name is the key under which registerMenuForm() provides this form.
  setObjectName(QStringLiteral("frm_Menu3"));
  setWindowTitle(QStringLiteral("Menus"));
  platform::closeOnEscape(this);
  // The menu is a child of the holder and is deleted with it.
  popupMenu = new QMenu(QStringLiteral("Popupurl"), this);
  popupMenu->setObjectName(QStringLiteral("mnuPopupURL"));
  addSiteAction = popupMenu->addAction(QStringLiteral("Add Site To Zedod Ovudedudo"));
  addSiteAction->setObjectName(QStringLiteral("mnuOpenSite"));
  connect(addSiteAction, &QAction::triggered, this,
          core::guardedSlot(QStringLiteral("frm_Menu3.mnuOpenSite_Click"), [this] { addSiteTriggered(); }));
}

// Run after the constructor, when the menu and its item already exist.
void WebSiteMenuHolder::load() { core::Language::Load_from_Lang_File(this); }

void WebSiteMenuHolder::addSiteTriggered() {
  // Carries its own error handling under the slot's name, so a direct call is covered like a
  // click.
  core::handled(QStringLiteral("frm_Menu3.mnuOpenSite_Click"), [] { panelForm().addCurrentFavourite(); });
}

void registerMenuForm() {
  core::provideForm(QStringLiteral("frm_Menu3"), []() -> QWidget* {
    // Made without a parent, so no other widget deletes it.
    auto* w = new WebSiteMenuHolder;
    w->load();
    return w;
  });
}

}  // namespace panel
