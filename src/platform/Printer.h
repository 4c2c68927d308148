#pragma once
// The system printer: a document of text lines printed on the desktop's
// default printer (CUPS), or written to a PDF file instead (tests, and the
// user who has no printer may print to a file).
//
// A document is a list of lines at one point size in the printer's default
// font face, each line plain or bold; a page that is full goes on with a new
// page. Any failure (no printer, a printer that refuses the job, a file that
// cannot be written) throws PrintError with the reason; a document that
// failed is abandoned, never half sent.
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

namespace platform {

class PrintError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PrintLine {
  QString text;
  bool bold = false;
};

class Printer {
 public:
  virtual ~Printer() = default;
  // Prints the lines as one document named `title`.
  virtual void print(const QString& title, const std::vector<PrintLine>& lines, int pointSize) = 0;

  // The default CUPS printer.
  static std::shared_ptr<Printer> createReal();
  // A printer that writes each document to this PDF file (replacing it).
  static std::shared_ptr<Printer> createPdf(const QString& file);
};

}  // namespace platform
