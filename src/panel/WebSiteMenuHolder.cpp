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
  setObjectName(QStringLiteral("frm_Menu3"));
  setWindowTitle(QStringLiteral("Menus"));
  platform::closeOnEscape(this);
  mnuPopupURL = new QMenu(QStringLiteral("Popupurl"), this);
  mnuPopupURL->setObjectName(QStringLiteral("mnuPopupURL"));
  mnuOpenSite = mnuPopupURL->addAction(QStringLiteral("Add Site To Zedod Ovudedudo"));
  mnuOpenSite->setObjectName(QStringLiteral("mnuOpenSite"));
  connect(mnuOpenSite, &QAction::triggered, this,
          core::guardedSlot(QStringLiteral("frm_Menu3.mnuOpenSite_Click"), [this] { mnuOpenSite_Click(); }));
}

void WebSiteMenuHolder::Form_Load() { core::Language::Load_from_Lang_File(this); }

void WebSiteMenuHolder::mnuOpenSite_Click() {
  core::handled(QStringLiteral("frm_Menu3.mnuOpenSite_Click"), [] { panelForm().mnuOpenSites(); });
}

void registerMenuForm() {
  core::provideForm(QStringLiteral("frm_Menu3"), []() -> QWidget* {
    auto* w = new WebSiteMenuHolder;
    w->Form_Load();
    return w;
  });
}

}  // namespace panel
