#pragma once
// The key palette: a block of 39 buttons for the special keys, the three
// modifier prefixes and a five-second pause of the key-string notation, so
// that a user can compose a key string without typing key names and braces.
// A click appends the button's token to the end of the key-string box it is
// bound to, gives that box the keyboard focus and puts its caret at the end.
//
// The Control Panel's keystroke page and the keystroke and dictation key
// editors carry the same palette (same button names, tokens and click
// behaviour); only the layout and the pause button's caption differ. Each
// button is as wide as its caption needs (at least the design's width), and
// rows too long for the palette's width go on over the next line.
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <array>

#include <QLineEdit>

namespace controls {

// One palette button: its control name ("Command10"), its caption in the
// Control Panel and the token it appends ("{ENTER}").
struct PaletteKey {
  const char* name;
  const char* caption;
  const char* token;
};

// The 39 buttons in control-name order.
const std::array<PaletteKey, 39>& paletteKeys();
// The token of a button by its control name; empty when there is none.
QString paletteToken(const QString& name);
// The text a key-string box holds after a click on the button with the given
// token: the token goes after the last character, whatever was selected.
QString appendPaletteToken(const QString& text, const QString& token);

class KeyPalette : public QWidget {
  Q_OBJECT
 public:
  enum class Layout {
    ControlPanel,  // nine rows; pause caption "Insert 5 Second Pause -  Before Next Key Pressed"
    Editor,        // seven rows; pause caption "Insert Pause 5 Sec"
  };
  // Binds the palette to box (which it does not own). The buttons' click
  // handlers are named after the window that holds the palette
  // ("frmOptions.Command10_Click").
  KeyPalette(QLineEdit* box, Layout layout, QWidget* parent = nullptr);

  QLineEdit* box() const { return box_; }
  // The button with the given control name, or null.
  QPushButton* button(const QString& name) const;
  // What a click on the named button does (for code that drives the palette).
  void click(const QString& name);

 signals:
  // After a token was appended to the box.
  void tokenAppended(const QString& token);

 public:
  // The palette's rows wrap where its width is too small for them: its
  // height follows its width.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void append(const PaletteKey& key);
  void place(Layout layout);
  QSize buttonSize(const QPushButton* b, int designTwips) const;
  int arrange(int width, bool apply) const;

  QPointer<QLineEdit> box_;
  std::array<QPushButton*, 39> buttons_{};
  Layout layout_ = Layout::Editor;
};

}  // namespace controls
