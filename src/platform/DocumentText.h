#pragma once
// The plain text of a document the user wants read aloud: text files are
// read directly (UTF-8, else Latin-1); PDF and Word documents go through a
// converter program when one is installed (pdftotext; antiword or catdoc),
// started with an argument vector, never through a shell.
#include <QString>
#include <optional>

namespace platform {

struct DocumentText {
  std::optional<QString> text;  // nothing: the document could not be read
  QString error;                // why, for the user
};

DocumentText readDocumentText(const QString& path);

}  // namespace platform
