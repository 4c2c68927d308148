// The system printer through Qt's print support: the default CUPS printer,
// or a PDF file.
#include "platform/Printer.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace platform {

namespace {

// Lays the lines out top to bottom, one per line, starting a new page when
// the next line would not fit.
void paintLines(QPrinter& printer, const std::vector<PrintLine>& lines, int pointSize) {
  QPainter painter;
  // Opening the device is the first point at which an unwritable PDF path or an unusable printer
  // shows up, so the message is chosen by the output format.
  if (!painter.begin(&printer))
    throw PrintError(printer.outputFormat() == QPrinter::PdfFormat
                         ? "The file " + printer.outputFileName().toStdString() + " cannot be written"
                         : "The printer " + printer.printerName().toStdString() + " cannot be used");
  QFont plain = painter.font();
  plain.setPointSize(pointSize);
  plain.setBold(false);
  QFont bold = plain;
  bold.setBold(true);
  // The printable area in device pixels at the printer's resolution. The metrics below are taken
  // against the printer too, so heights and line spacing share one unit.
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
  const qreal height = page.height();
  qreal y = 0;
  for (const PrintLine& line : lines) {
    painter.setFont(line.bold ? bold : plain);
    const QFontMetricsF metrics(painter.font(), &printer);
    const qreal lineHeight = metrics.lineSpacing();
    // A line that ends exactly at the bottom still fits: with height 1000 and spacing 200, the
    // fifth line starts at 800 and stays, and the sixth starts a new page. The test on y keeps a
    // line taller than the page from asking for a new page when it is already at the top.
    if (y > 0 && y + lineHeight > height) {
      if (!printer.newPage()) {
        painter.end();
        throw PrintError("The printer stopped while starting a new page");
      }
      y = 0;
    }
    // drawText places the baseline, not the top of the text, hence the added ascent.
    painter.drawText(QPointF(0, y + metrics.ascent()), line.text);
    y += lineHeight;
  }
  if (!painter.end() || printer.printerState() == QPrinter::Error)
    throw PrintError("The printer did not accept the document");
}

// An empty path selects the default printer, looked up again at each print, so a changed default
// is picked up. Each call builds its own QPrinter and so makes a separate document.
class QtPrinter final : public Printer {
 public:
  explicit QtPrinter(QString pdfFile = {}) : pdfFile_(std::move(pdfFile)) {}

  void print(const QString& title, const std::vector<PrintLine>& lines, int pointSize) override {
    if (pdfFile_.isEmpty()) {
      const QPrinterInfo info = QPrinterInfo::defaultPrinter();
      if (info.isNull()) throw PrintError("No default printer is set up");
      QPrinter printer(info, QPrinter::HighResolution);
      printer.setDocName(title);
      paintLines(printer, lines, pointSize);
    } else {
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdfFile_);
      printer.setDocName(title);
      paintLines(printer, lines, pointSize);
    }
  }

 private:
  QString pdfFile_;
};

}  // namespace

std::shared_ptr<Printer> Printer::createReal() { return std::make_shared<QtPrinter>(); }
std::shared_ptr<Printer> Printer::createPdf(const QString& file) { return std::make_shared<QtPrinter>(file); }

}  // namespace platform
