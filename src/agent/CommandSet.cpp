/*
 * Keeps commands in the order added, with a hash from name to position that add, remove and
 * removeAll hold in step with the list. Changes go through changed, which calls onChanged at once
 * or, inside a batch, leaves it to the outermost endChanges.
 */
#include "agent/CommandSet.h"

namespace agent {

int CommandSet::indexOf(const QString& name) const { return index_.value(name, -1); }

void CommandSet::changed() {
  if (batch_ > 0) {
    changedInBatch_ = true;
    return;
  }
  if (onChanged) onChanged();
}

void CommandSet::beginChanges() { ++batch_; }

void CommandSet::endChanges() {
  // An end without a begin is ignored; after two begins the first end just counts down.
  if (batch_ == 0 || --batch_ > 0) return;
  if (changedInBatch_) {
    changedInBatch_ = false;
    if (onChanged) onChanged();
  }
}

void CommandSet::add(const QString& name, const QString& caption, const QString& voice, bool enabled,
                     bool visible) {
  if (name.isEmpty()) throw AgentError(err::InvalidArgument, QStringLiteral("A command needs a name"));
  if (indexOf(name) >= 0)
    throw AgentError(err::DuplicateCommand, QStringLiteral("A command named \"%1\" already exists").arg(name));
  index_.insert(name, static_cast<int>(items_.size()));
  items_.push_back(AgentCommand{name, caption, voice, enabled, visible});
  changed();
}

bool CommandSet::remove(const QString& name) {
  const int i = indexOf(name);
  if (i < 0) return false;
  items_.erase(items_.begin() + i);
  index_.remove(name);
  // Later commands moved down one: with the first of three removed, positions 1 and 2 become 0 and
  // 1.
  for (size_t k = static_cast<size_t>(i); k < items_.size(); ++k) index_[items_[k].name] = static_cast<int>(k);
  changed();
  return true;
}

void CommandSet::removeAll() {
  if (items_.empty()) return;
  items_.clear();
  index_.clear();
  changed();
}

std::optional<AgentCommand> CommandSet::item(const QString& name) const {
  const int i = indexOf(name);
  if (i < 0) return std::nullopt;
  return items_[static_cast<size_t>(i)];
}

bool CommandSet::update(const AgentCommand& command) {
  const int i = indexOf(command.name);
  if (i < 0) return false;
  // The name is the same, so index_ still holds.
  items_[static_cast<size_t>(i)] = command;
  changed();
  return true;
}

}  // namespace agent
