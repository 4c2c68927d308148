#pragma once
// The plain command set behind both hosts.
#include <QHash>
#include <functional>

#include "agent/Host.h"

namespace agent {

class CommandSet : public Commands {
 public:
  // Called after every change (the real host recompiles its grammar
  // lazily); within beginChanges()/endChanges() once, at the last end.
  std::function<void()> onChanged;

  void add(const QString& name, const QString& caption, const QString& voice, bool enabled = true,
           bool visible = true) override;
  bool remove(const QString& name) override;
  void removeAll() override;
  int count() const override { return static_cast<int>(items_.size()); }
  std::optional<AgentCommand> item(const QString& name) const override;
  bool update(const AgentCommand& command) override;
  std::vector<AgentCommand> all() const override { return items_; }
  void beginChanges() override;
  void endChanges() override;

 private:
  int indexOf(const QString& name) const;
  void changed();
  int batch_ = 0;
  bool changedInBatch_ = false;
  std::vector<AgentCommand> items_;  // in the order they were added
  QHash<QString, int> index_;        // name -> position in items_
};

}  // namespace agent
