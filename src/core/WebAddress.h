#pragma once
// Web addresses as the user stores or types them: which ones kelmori opens
// with the desktop's opener, for web commands and for programs started by
// name ("www.example.com" opens like a web command).
#include <QString>

namespace core {

// A stored web address made safe to open: http, https, ftp and mailto
// addresses are kept; an address that begins with "www" gets "http://" in
// front. Anything else (another scheme, a local file, a program, an address
// with blanks or without a host) gives an empty text.
QString webAddressToOpen(const QString& stored);

}  // namespace core
