#pragma once
// The user's trash (the recycle bin): the freedesktop trash folder
// $XDG_DATA_HOME/Trash.
#include <QString>
#include <memory>

namespace platform {

class Trash {
 public:
  virtual ~Trash() = default;
  // Deletes everything in the trash, without asking. Returns false when an
  // entry could not be deleted (the rest is deleted all the same).
  virtual bool emptyAll() = 0;
  // The trash folder.
  virtual QString folder() const = 0;

  static std::shared_ptr<Trash> createReal();
};

}  // namespace platform
