#pragma once
// The error-report window: opened by the report routine when the debug switch
// is on; shows the latest report in a read-only text box.
#include <QPlainTextEdit>
#include <QWidget>

namespace core {

class ErrorReportWindow : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString ErrorReport READ errorReport WRITE setErrorReport)

 public:
  explicit ErrorReportWindow(QWidget* parent = nullptr);

  QPlainTextEdit* reportBox = nullptr;  // object name "txtError"

  QString errorReport() const;
  // Replaces the text shown, shows the window when hidden and gives it the
  // focus.
  void setErrorReport(const QString& text);

  // The one report window of the program (created on first use).
  static ErrorReportWindow* instance();
  static void showReport(const QString& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace core
