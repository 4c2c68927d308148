#pragma once
// TaskPane: an explorer-bar style pane of collapsible bars. Each bar has a
// key, a title (with an optional title icon), a description text, an
// optional watermark picture and a list of items; each item has a key, a
// text ("&" marks its access key), an icon number, an optional tooltip and
// an optional emphasis. Clicking an item emits itemClick with its key. Item
// texts wrap over several lines where the pane is too narrow for them.
//
// Icons are numbers into two ImageLists shared by every task pane of the
// program (appItemIcons(), appTitleIcons()); numbers count from 1, as the
// windows give them. A number outside a list shows no icon.
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>
#include <memory>
#include <vector>

class QVBoxLayout;

namespace platform {

class ImageList {
 public:
  explicit ImageList(QSize size = QSize(16, 16)) : size_(size) {}
  void add(const QIcon& icon) { icons_.push_back(icon); }
  int count() const { return static_cast<int>(icons_.size()); }
  QSize size() const { return size_; }
  // The icon of a number 1..count; a null icon otherwise.
  QIcon icon(int index) const;

  // The program's item icons (44, 16 by 16) and bar-title icons (11, 32 by
  // 32): drawn by the program, or taken from "icons/item-NN.png" and
  // "icons/title-NN.png" in the program folder when such a file exists.
  static std::shared_ptr<ImageList> appItemIcons();
  static std::shared_ptr<ImageList> appTitleIcons();
  // The program's watermark picture for a special bar.
  static QPixmap appWatermark();

 private:
  QSize size_;
  std::vector<QIcon> icons_;
};

// One item of a task pane: a flat button with its icon and its text, the
// text wrapped over as many lines as the pane's width needs (never cut
// short with "..."), "&" marking its access key. Assistive tools see a push
// button whose press is carried out after their request was answered
// (controls/Accessibility.h), so an item that opens a dialog never keeps
// the tool waiting.
class TaskPaneItem : public QToolButton {
  Q_OBJECT
 public:
  explicit TaskPaneItem(QWidget* parent = nullptr);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // Where the text goes for a button of the given width (the left part
  // holds the icon).
  QRect textRect(int width) const;
  // The text's flags: wrapped at words, the access key underlined.
  static constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
};

class TaskPane : public QWidget {
  Q_OBJECT

 public:
  struct Item {
    QString key;
    QString text;
    int icon = 0;
    QString tooltip;
    bool emphasis = false;
  };
  struct Bar {
    QString key;
    QString title;
    QString description;
    int titleIcon = 0;
    bool special = false;
    bool expanded = true;
    QPixmap watermark;
    QList<Item> items;
  };

  explicit TaskPane(QWidget* parent = nullptr);
  ~TaskPane() override;

  // While redrawing is off, changes are collected and the pane is rebuilt
  // once when it is switched on again.
  void setRedraw(bool on);
  bool redraw() const { return redraw_; }

  void setItemImageList(std::shared_ptr<const ImageList> list);
  void setTitleImageList(std::shared_ptr<const ImageList> list);

  // Adds a bar at the end; a key already used replaces nothing and returns
  // false.
  bool addBar(const QString& key, const QString& title, const QString& description = {}, int titleIcon = 0,
              bool special = false);
  // Adds an item to a bar; false when there is no such bar.
  bool addItem(const QString& barKey, const Item& item);
  bool setWatermark(const QString& barKey, const QPixmap& picture);
  bool setExpanded(const QString& barKey, bool expanded);
  void clear();

  // What the pane holds.
  const QList<Bar>& bars() const { return bars_; }
  QStringList barKeys() const;
  int itemCount() const;
  const Item* item(const QString& key) const;
  // The widget showing an item (a button); null when there is none or the
  // pane has not been drawn yet.
  QWidget* itemWidget(const QString& key) const;
  QWidget* barHeader(const QString& barKey) const;

  // Reports a click on the item (as the user's click does).
  void clickItem(const QString& key);

  // The height its bars and items need at its width: a window that sizes
  // itself to what it holds (the record editors) asks for it; more only
  // scrolls.
  int neededHeight() const;

 signals:
  void itemClick(const QString& key);

 private:
  void rebuild();
  Bar* bar(const QString& key);

  QList<Bar> bars_;
  std::shared_ptr<const ImageList> itemIcons_;
  std::shared_ptr<const ImageList> titleIcons_;
  bool redraw_ = true;
  QWidget* content_ = nullptr;
  QVBoxLayout* contentLayout_ = nullptr;
};

}  // namespace platform
