// What assistive tools see of our own controls (see Accessibility.h).
#include "controls/Accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include "controls/ChameleonButton.h"
#include "controls/XpButton.h"
#include "controls/XpProgressBar.h"
#include "platform/EventGuard.h"
#include "platform/TaskPane.h"

namespace controls {

QString captionText(const QString& caption) {
  QString out;
  out.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      // Both marks of a pair are consumed here, so "Save && E&xit" reads "Save & Exit"; a lone
      // "&", even at the very end, is dropped.
      if (i + 1 < caption.size() && caption[i + 1] == u'&') out += u'&', ++i;
      continue;
    }
    out += caption[i];
  }
  return out;
}

namespace {

// Runs a press after the assistive tool's request has been answered: a click
// may open a modal window, and the tool must not wait for it to close.
void pressLater(QWidget* w, const char* handler, std::function<void(QWidget*)> press) {
  // A zero delay runs the press from the event loop, once the current call has returned. With w as
  // the timer's context, Qt drops the call if the widget is destroyed first.
  QTimer::singleShot(0, w, platform::guardedSlot(QString::fromLatin1(handler), [p = QPointer<QWidget>(w), press] {
                       if (p) press(p);
                     }));
}

// A mouse click on the middle of a widget, as the window system delivers it.
void clickMiddle(QWidget* widget) {
  // Guarded because the handlers run inside sendEvent and may delete the widget before the release
  // is sent.
  QPointer<QWidget> w(widget);
  const QPointF local(w->width() / 2.0, w->height() / 2.0);
  const QPointF global = w->mapToGlobal(local);
  QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &down);
  if (!w) return;  // the press closed its window
  // The last two button arguments differ from the press: the left button is the one that changed,
  // but none is held any longer.
  QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &up);
}

// The common part: the widget's own role, a press action before the
// standard ones, and the access key.
class PressableAccessible : public QAccessibleWidget {
 public:
  PressableAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    // Press goes to the front of the list, and a disabled widget does not offer it at all.
    // DeferredButtonAccessible relies on this position when it inserts its own action.
    if (widget()->isEnabled()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& name) override {
    if (name == pressAction()) {
      // Enabled is tested again, since a tool may ask for the action by name without looking at
      // the list, or after the widget was disabled. The request is then dropped without falling
      // through to Qt's handling.
      if (widget()->isEnabled()) press();
      return;
    }
    QAccessibleWidget::doAction(name);
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    // Qt's key codes for letters are those of the capitals, while the access key is kept in lower
    // case: "x" becomes Alt+X. A null key leaves the answer to Qt.
    if (name == pressAction() && !accessKey().isNull())
      return {QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(accessKey().toUpper().unicode())))
                  .toString(QKeySequence::NativeText)};
    return QAccessibleWidget::keyBindingsForAction(name);
  }
  QString text(QAccessible::Text t) const override {
    // The same key text as in keyBindingsForAction, for tools that ask for the accelerator instead
    // of the action's bindings; keep the two alike.
    if (t == QAccessible::Accelerator && !accessKey().isNull())
      return QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(accessKey().toUpper().unicode())))
          .toString(QKeySequence::NativeText);
    return QAccessibleWidget::text(t);
  }

 protected:
  // Called inside the tool's request, so an implementation must only queue the click (see
  // pressLater) and return.
  virtual void press() = 0;
  virtual QChar accessKey() const { return {}; }
};

// Shows the button as a push button or, with CheckBoxBehaviour on, as a check box whose tick is
// its Value.
class ChameleonAccessible : public PressableAccessible {
 public:
  explicit ChameleonAccessible(ChameleonButton* b)
      : PressableAccessible(b, b->CheckBoxBehaviour() ? QAccessible::CheckBox : QAccessible::Button) {}
  ChameleonButton* button() const { return static_cast<ChameleonButton*>(widget()); }

  // Worked out at each query, because CheckBoxBehaviour can be switched after this object was made
  // and the role given to the constructor stays fixed.
  QAccessible::Role role() const override {
    return button()->CheckBoxBehaviour() ? QAccessible::CheckBox : QAccessible::Button;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString own = widget()->accessibleName();
      // A name set on the widget wins over the caption, which is read without its access-key
      // marks.
      return own.isEmpty() ? captionText(button()->Caption()) : own;
    }
    return PressableAccessible::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = PressableAccessible::state();
    // Value can be set on an ordinary button too; it is reported as a tick only while the button
    // behaves as a check box.
    if (button()->CheckBoxBehaviour()) {
      s.checkable = true;
      s.checked = button()->Value();
    }
    if (button()->displayAsDefault()) s.defaultButton = true;
    return s;
  }

 protected:
  void press() override {
    // click() takes the same path as a mouse click and tests the enabled flag again, so a button
    // disabled before the queued press runs raises no Click.
    pressLater(widget(), "ChameleonButton.accessiblePress",
               [](QWidget* w) { static_cast<ChameleonButton*>(w)->click(); });
  }
  QChar accessKey() const override { return button()->accessKey(); }
};

// Names the button by its caption unless the widget has an accessible name of its own, and presses
// it through its click().
class XpButtonAccessible : public PressableAccessible {
 public:
  explicit XpButtonAccessible(XpButton* b) : PressableAccessible(b, QAccessible::Button) {}
  XpButton* button() const { return static_cast<XpButton*>(widget()); }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString own = widget()->accessibleName();
      return own.isEmpty() ? captionText(button()->Caption()) : own;
    }
    return PressableAccessible::text(t);
  }

 protected:
  void press() override {
    pressLater(widget(), "XpBs.accessiblePress", [](QWidget* w) { static_cast<XpButton*>(w)->click(); });
  }
  QChar accessKey() const override { return button()->accessKey(); }
};

// Serves labels that makeLabelPressable has marked; the factory leaves other labels to Qt. The
// role is fixed when the object is made.
class LabelAccessible : public PressableAccessible {
 public:
  LabelAccessible(QLabel* l, QAccessible::Role role) : PressableAccessible(l, role) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString own = widget()->accessibleName();
      return own.isEmpty() ? captionText(static_cast<QLabel*>(widget())->text()) : own;
    }
    return PressableAccessible::text(t);
  }

 protected:
  // A QLabel has no click of its own, so the press is played as mouse events that reach the
  // window's handlers and event filters.
  void press() override { pressLater(widget(), "Label.accessiblePress", clickMiddle); }
};

// A task pane's item: a push button named by its text, pressed after the
// tool's request was answered (an item may open a modal dialog).
class TaskItemAccessible : public PressableAccessible {
 public:
  explicit TaskItemAccessible(platform::TaskPaneItem* b) : PressableAccessible(b, QAccessible::Button) {}
  platform::TaskPaneItem* item() const { return static_cast<platform::TaskPaneItem*>(widget()); }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString own = widget()->accessibleName();
      return own.isEmpty() ? captionText(item()->text()) : own;
    }
    // The tooltip stands in as the description until the widget is given one of its own.
    if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty()) return item()->toolTip();
    return PressableAccessible::text(t);
  }

 protected:
  void press() override {
    pressLater(widget(), "TaskPaneItem.accessiblePress", [](QWidget* w) { static_cast<platform::TaskPaneItem*>(w)->click(); });
  }
  // The item's text marks its key with "&" as a caption does, so the key is worked out from the
  // text at each query.
  QChar accessKey() const override { return accessKeyOf(item()->text()); }
};

// Qt's check boxes, option buttons and plain tool buttons, as Qt shows
// them, but pressed (or toggled) after the tool's request was answered: a
// click may open a dialog (a message box when an option is ticked).
class DeferredButtonAccessible : public PressableAccessible {
 public:
  DeferredButtonAccessible(QAbstractButton* b, QAccessible::Role role) : PressableAccessible(b, role) {}
  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString own = widget()->accessibleName();
      return own.isEmpty() ? captionText(button()->text()) : own;
    }
    return PressableAccessible::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = PressableAccessible::state();
    // Tick state is reported for checkable buttons only; others would otherwise be read out as
    // unticked.
    if (button()->isCheckable()) {
      s.checkable = true;
      s.checked = button()->isChecked();
    }
    if (button()->isDown()) s.pressed = true;
    return s;
  }
  QStringList actionNames() const override {
    QStringList names = PressableAccessible::actionNames();
    // For an enabled button the inherited list starts with the press action, so position 1 exists
    // and puts toggle right after it. Without the enabled test the list could be empty and the
    // insertion out of range.
    if (button()->isEnabled() && button()->isCheckable()) names.insert(1, toggleAction());
    return names;
  }
  void doAction(const QString& name) override {
    if (name != toggleAction()) {
      PressableAccessible::doAction(name);
      return;
    }
    // A click is what flips a checkable button, so toggle and press share the same delayed click.
    // Left to Qt, the toggle would run inside the tool's request.
    if (button()->isEnabled()) press();
  }

 protected:
  void press() override {
    pressLater(widget(), "Button.accessiblePress", [](QWidget* w) { static_cast<QAbstractButton*>(w)->click(); });
  }
  QChar accessKey() const override { return accessKeyOf(button()->text()); }
};

// Gives tools the bar's value, both as a percentage text and through Qt's value interface with the
// bar's own range.
class ProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit ProgressAccessible(Xp_ProgressBar* b) : QAccessibleWidget(b, QAccessible::ProgressBar) {}
  Xp_ProgressBar* bar() const { return static_cast<Xp_ProgressBar*>(widget()); }

  void* interface_cast(QAccessible::InterfaceType t) override {
    // Qt reaches the value methods below only through this cast. The static_cast matters: with two
    // base classes the value part lies at another address than the object, and a void pointer
    // cannot be adjusted later.
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) {
      const int span = bar()->Max() - bar()->Min();
      // Multiplied before the division so that whole numbers keep their precision: Min 10, Max 60
      // and Value 35 give 25 * 100 / 50 = 50. An empty or reversed range reads as 0% and avoids
      // dividing by zero.
      const int pct = span > 0 ? (bar()->Value() - bar()->Min()) * 100 / span : 0;
      return QStringLiteral("%1%").arg(pct);
    }
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    return s;
  }
  QVariant currentValue() const override { return bar()->Value(); }
  void setCurrentValue(const QVariant&) override {}  // shows progress; nobody sets it from outside
  QVariant maximumValue() const override { return bar()->Max(); }
  QVariant minimumValue() const override { return bar()->Min(); }
  QVariant minimumStepSize() const override { return 1; }
};

// A plain widget: a window when it is one (most of our windows are plain
// widgets, and may become windows only after their first accessibility
// event), the role its "accessibleRole" property gives, else a client area.
class PlainWidgetAccessible : public QAccessibleWidget {
 public:
  explicit PlainWidgetAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Client) {}
  QAccessible::Role role() const override {
    const QVariant role = widget()->property(kAccessibleRoleProperty);
    // The property is read at each query, so setting it on a widget that already has its interface
    // still takes effect. It also wins over the window role.
    if (role.isValid()) return QAccessible::Role(role.toInt());
    return widget()->isWindow() ? QAccessible::Window : QAccessible::Client;
  }
};

// Qt calls this with the object's class name and then with those of its base classes, until some
// factory answers. A null result passes the question on, so a subclass not named here can still be
// caught under its base's name.
QAccessibleInterface* factory(const QString& className, QObject* object) {
  auto* w = qobject_cast<QWidget*>(object);
  if (!w) return nullptr;
  if (className == QLatin1String(ChameleonButton::staticMetaObject.className()))
    if (auto* b = qobject_cast<ChameleonButton*>(w)) return new ChameleonAccessible(b);
  if (className == QLatin1String(XpButton::staticMetaObject.className()))
    if (auto* b = qobject_cast<XpButton*>(w)) return new XpButtonAccessible(b);
  if (className == QLatin1String("platform::TaskPaneItem"))
    if (auto* b = qobject_cast<platform::TaskPaneItem*>(w)) return new TaskItemAccessible(b);
  if (className == QLatin1String("QCheckBox"))
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return new DeferredButtonAccessible(b, QAccessible::CheckBox);
  if (className == QLatin1String("QRadioButton"))
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return new DeferredButtonAccessible(b, QAccessible::RadioButton);
  if (className == QLatin1String("QToolButton"))
    if (auto* b = qobject_cast<QToolButton*>(w); b && !b->isCheckable() && !b->menu() && !b->defaultAction())
      return new DeferredButtonAccessible(b, QAccessible::Button);
  if (className == QLatin1String("controls::Xp_ProgressBar"))
    if (auto* b = qobject_cast<Xp_ProgressBar*>(w)) return new ProgressAccessible(b);
  if (className == QLatin1String("QLabel")) {
    const QVariant role = w->property(kAccessibleRoleProperty);
    // Only labels marked with a role become pressable; the rest fall through to the null result
    // and keep Qt's interface.
    if (role.isValid()) return new LabelAccessible(static_cast<QLabel*>(w), QAccessible::Role(role.toInt()));
  }
  // The name has to be exactly QWidget, but subclasses that got no answer under their own name
  // arrive here as well.
  if (className == QLatin1String("QWidget")) return new PlainWidgetAccessible(w);
  return nullptr;
}

// Space and Enter on a pressable label click it.
class LabelKeys : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    // Kept in a local because the click may close the window and destroy the label together with
    // this filter, which is its child. True keeps the key from the label itself.
    bool eaten = false;
    platform::guardEvent("Label.keyPress", [&] {
      if (e->type() != QEvent::KeyPress) return;
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) return;
      clickMiddle(static_cast<QWidget*>(o));
      eaten = true;
    });
    return eaten;
  }
};

}  // namespace

void installAccessibility() {
  // The application object installs Qt's own factory, which would answer
  // first for plain widgets and labels: ours goes after it (and only once).
  QAccessible::removeFactory(factory);
  // Qt asks the factory installed last first, and ignores the installation of one it already has.
  // Removing ours beforehand therefore moves it to the front.
  QAccessible::installFactory(factory);
}

void makeLabelPressable(QLabel* label, QAccessible::Role role) {
  // Set before the interface is queried below, since the factory picks LabelAccessible by this
  // property and takes the role from it.
  label->setProperty(kAccessibleRoleProperty, int(role));
  // Strong focus admits both Tab and a mouse click; a label by default takes neither, and without
  // focus no key would reach it.
  label->setFocusPolicy(Qt::StrongFocus);
  if (!label->findChild<LabelKeys*>(QString(), Qt::FindDirectChildrenOnly))
    label->installEventFilter(new LabelKeys(label));
  // Setting the label's text made (and kept) a plain label's interface:
  // replace it.
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
  if (iface && !dynamic_cast<LabelAccessible*>(iface)) {
    // Qt caches one interface per object, so the old one has to be dropped first. The query after
    // it then runs the factory again, which now finds the role property.
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    QAccessible::queryAccessibleInterface(label);
  }
}

}  // namespace controls
