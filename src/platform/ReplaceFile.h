#pragma once
// Writing a whole file where others may write too (a shared backup folder):
// never through a symbolic link or another user's file planted at the name.
// The bytes go to a new private temporary file beside the target, which then
// replaces whatever stands at the name (a link itself, never its target).
#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace platform {

struct ReplaceFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes `bytes` as `path`, mode 0600, flushed to disk, in one replace (a
// reader sees the old file or the new one, never half of one). Throws
// ReplaceFileError saying why it could not.
void replaceFilePrivately(const QString& path, const QByteArray& bytes);

// Reads the whole file `path`, refusing a symbolic link and anything but a
// regular file. Throws ReplaceFileError saying why it could not.
QByteArray readRegularFile(const QString& path);

}  // namespace platform
