/*
 * Keeps the shared state in a function-local static, built on first use, and tests the pending
 * delete.
 */
#include "core/AppState.h"

namespace core {

AppState& appState() {
  static AppState state;
  return state;
}

bool autoDeletePending() {
  const QVariant& v = appState().AutoDeletePending;
  if (!v.isValid() || v.isNull()) return false;
  if (v.typeId() == QMetaType::QString) return !v.toString().isEmpty();
  return true;
}

}  // namespace core
