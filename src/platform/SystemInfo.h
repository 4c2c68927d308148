#pragma once
// Who and where: the login name, the computer's name and the folders that the
// program was designed to ask the system for.
#include <QString>
#include <memory>

namespace platform {

class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  // Login name from the password database; empty when it cannot be told.
  virtual QString userName() const = 0;
  // The computer's host name; empty when the system does not give it.
  virtual QString computerName() const = 0;
  // The program folder (see programFolder()).
  virtual QString programFolder() const = 0;
  // The folder stored settings call "c:\windows": the program folder, so that
  // stored paths below it resolve inside the program folder.
  virtual QString windowsDir() const = 0;
  // The "system" folder below it.
  virtual QString systemDir() const = 0;
  // The boot folder: the root of the file system.
  virtual QString bootDir() const = 0;
  // The user's home folder.
  virtual QString homeDir() const = 0;

  static std::shared_ptr<SystemInfo> createReal();
};

// The program folder: $KELMORI_HOME when set; otherwise the running program's
// folder when it holds "kelmori.ini"; otherwise $XDG_DATA_HOME/kelmori,
// created on first use from the installed defaults (share/kelmori of the
// prefix the program is installed under).
QString programFolder();

// A path from a stored setting made usable here: "\" separators become "/",
// a leading "c:\windows" (any case) becomes the Windows folder and any other
// drive letter is dropped.
QString localPath(const QString& stored);

// The full path of a file in the program folder.
QString programFile(const QString& name);

// The path of a sibling program ("x.exe" -> the program x beside the running
// program, or in the program folder).
QString siblingProgram(const QString& name);

// One of the four programs by its name ("Zantor"): the copy in the program
// folder when there is one (a developer's or a test's stand-in), otherwise the
// one beside the running program (an installed kelmori keeps its programs
// apart from the user's program folder).
QString programPath(const QString& name);

}  // namespace platform
