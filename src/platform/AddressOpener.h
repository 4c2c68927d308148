#pragma once
// Opening a "tel:" or "mailto:" address so that the user learns whether it
// worked: it counts as done only when the desktop has a handler for the
// address's scheme (xdg-mime's default for "x-scheme-handler/<scheme>") and
// the opener (xdg-open) accepted it: ended well, or still runs the handler
// after a short grace time. Without a handler nothing is started (xdg-open
// would otherwise hand the address to any web browser it finds).
//
// Everything runs asynchronously: the caller's thread never waits on the
// child processes; the answer comes through the callback, on the thread
// that asked, from the event loop.
#include <QString>
#include <functional>

namespace platform {

struct AddressOutcome {
  enum class Kind { Accepted, NoHandler, Failed } kind = Kind::Failed;
  QString detail;  // why it was not opened, for the user and the error log
  bool accepted() const { return kind == Kind::Accepted; }
};

// Asks the desktop's handler of the address's scheme to open it; done gets
// the outcome once it is known (never before this call returns).
void openAddressWithHandler(const QString& address, std::function<void(AddressOutcome)> done);

// The scheme of an address ("tel" of "tel:555"), lower case; empty for none.
QString addressScheme(const QString& address);

}  // namespace platform
