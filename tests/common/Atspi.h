#pragma once
// Driving the real program the way an assistive tool does: through AT-SPI.
//
// atspi_test::Bus is this test program's own D-Bus session (dbus-run-session)
// with at-spi2-core's accessibility bus on it (its bus launcher is started
// by the session on first use); it is made once per test program and ends
// with it (the session ends when this process's end closes its pipe).
// Programs started with Bus::environment() talk to it: Qt's AT-SPI bridge is
// switched on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1).
//
// atspi_test::Node is one object a tool sees (libatspi, nothing cached: every
// read asks the program): its role ("push button", "text", "list item"), name,
// states, actions, text and value; press(), setText() and focus() act on it.
// find() searches below a node by role and name, or by any predicate;
// describe() and trail() name it in failure messages.
//
//   atspi_test::Bus& bus = atspi_test::Bus::instance();
//   ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
//   env = bus.environment(env);                  // for the program started
//   atspi_test::Node app = atspi_test::application("kelmori", pid, 120000);
//   atspi_test::Node item = atspi_test::waitFor([&] {
//     return app.find("push button", "Kelmora Control Panel"); }, 60000);
//   ASSERT_TRUE(item.press());
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <atspi/atspi.h>
#include <functional>
#include <optional>
#include <sys/stat.h>

#include "PrivateBus.h"

namespace atspi_test {

class Bus {
 public:
  static Bus& instance() {
    static Bus bus;
    return bus;
  }
  bool ok() const { return !address_.isEmpty() && initialised_; }
  const QString& error() const { return error_; }
  const QString& address() const { return address_; }

  // The environment a program needs to be seen on this bus.
  QProcessEnvironment environment(QProcessEnvironment env) const {
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    return env;
  }

 private:
  Bus() {
    // The accessibility bus's socket goes into the session's own runtime
    // folder, so parallel test programs never share one.
    ::chmod(QFile::encodeName(runtime_.path()).constData(), 0700);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    session_.emplace(env);
    if (!session_->ok()) {
      error_ = session_->error();
      return;
    }
    address_ = session_->address();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    if (atspi_init() > 1) {
      error_ = QStringLiteral("libatspi did not start");
      return;
    }
    // A loaded machine answers slowly; nothing is cached, every read is fresh.
    atspi_set_timeout(20000, 60000);
    if (AtspiAccessible* desktop = atspi_get_desktop(0)) {
      atspi_accessible_set_cache_mask(desktop, ATSPI_CACHE_NONE);
      g_object_unref(desktop);
    }
    initialised_ = true;
  }

  QTemporaryDir runtime_;
  std::optional<testing_support::PrivateBus> session_;
  QString address_;
  QString error_;
  bool initialised_ = false;
};

// Takes a GError and its message; true when there was one.
inline bool takeError(GError*& e, QString* message = nullptr) {
  if (!e) return false;
  if (message) *message = QString::fromUtf8(e->message);
  g_error_free(e);
  e = nullptr;
  return true;
}

inline QString takeString(gchar* s) {
  const QString out = s ? QString::fromUtf8(s) : QString();
  g_free(s);
  return out;
}

class Node {
 public:
  Node() = default;
  // Adopts a reference.
  Node(AtspiAccessible* adopt, QString trail) : obj_(adopt), trail_(std::move(trail)) {}
  Node(const Node& o) : obj_(o.obj_ ? static_cast<AtspiAccessible*>(g_object_ref(o.obj_)) : nullptr), trail_(o.trail_) {}
  Node(Node&& o) noexcept : obj_(o.obj_), trail_(std::move(o.trail_)) { o.obj_ = nullptr; }
  Node& operator=(Node o) noexcept {
    std::swap(obj_, o.obj_);
    std::swap(trail_, o.trail_);
    return *this;
  }
  ~Node() {
    if (obj_) g_object_unref(obj_);
  }

  bool valid() const { return obj_ != nullptr; }
  explicit operator bool() const { return valid(); }
  AtspiAccessible* raw() const { return obj_; }

  QString role() const {
    if (!obj_) return {};
    GError* e = nullptr;
    QString r = takeString(atspi_accessible_get_role_name(obj_, &e));
    takeError(e);
    return r;
  }
  QString name() const {
    if (!obj_) return {};
    GError* e = nullptr;
    QString n = takeString(atspi_accessible_get_name(obj_, &e));
    takeError(e);
    return n;
  }
  QString description() const {
    if (!obj_) return {};
    GError* e = nullptr;
    QString d = takeString(atspi_accessible_get_description(obj_, &e));
    takeError(e);
    return d;
  }
  // "push button 'Save'": for messages.
  QString describe() const {
    const QString n = name();
    return n.isEmpty() ? role() + QStringLiteral(" (no name)") : role() + QStringLiteral(" '") + n + u'\'';
  }
  // Where it was found: "frame 'Kelmora Control Panel' > panel > push button 'Save'".
  const QString& trail() const { return trail_; }

  QList<Node> children() const {
    QList<Node> out;
    if (!obj_) return out;
    GError* e = nullptr;
    const int n = atspi_accessible_get_child_count(obj_, &e);
    if (takeError(e)) return out;
    for (int i = 0; i < n; ++i) {
      AtspiAccessible* c = atspi_accessible_get_child_at_index(obj_, i, &e);
      if (takeError(e) || !c) continue;
      Node child(c, QString());
      child.trail_ = (trail_.isEmpty() ? QString() : trail_ + QStringLiteral(" > ")) + child.describe();
      out << std::move(child);
    }
    return out;
  }

  bool hasState(AtspiStateType s) const {
    if (!obj_) return false;
    AtspiStateSet* set = atspi_accessible_get_state_set(obj_);
    if (!set) return false;
    const bool has = atspi_state_set_contains(set, s);
    g_object_unref(set);
    return has;
  }
  QStringList states() const {
    QStringList out;
    if (!obj_) return out;
    AtspiStateSet* set = atspi_accessible_get_state_set(obj_);
    if (!set) return out;
    GArray* arr = atspi_state_set_get_states(set);
    auto* klass = static_cast<GEnumClass*>(g_type_class_ref(ATSPI_TYPE_STATE_TYPE));
    for (guint i = 0; arr && i < arr->len; ++i) {
      const GEnumValue* v = g_enum_get_value(klass, g_array_index(arr, gint, i));
      out << (v ? QString::fromLatin1(v->value_nick) : QString::number(g_array_index(arr, gint, i)));
    }
    g_type_class_unref(klass);
    if (arr) g_array_free(arr, TRUE);
    g_object_unref(set);
    return out;
  }
  bool showing() const { return hasState(ATSPI_STATE_SHOWING) && hasState(ATSPI_STATE_VISIBLE); }

  QStringList actions() const {
    QStringList out;
    if (!obj_) return out;
    AtspiAction* a = atspi_accessible_get_action_iface(obj_);
    if (!a) return out;
    GError* e = nullptr;
    const int n = atspi_action_get_n_actions(a, &e);
    takeError(e);
    for (int i = 0; i < n; ++i) {
      out << takeString(atspi_action_get_action_name(a, i, &e));
      takeError(e);
    }
    g_object_unref(a);
    return out;
  }
  // Carries out the named action (names compare without regard to case).
  bool doAction(const QString& action, QString* error = nullptr) {
    const int index = actions().indexOf(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(action) +
                                                           QStringLiteral("$"),
                                                           QRegularExpression::CaseInsensitiveOption));
    if (index < 0) {
      if (error) *error = describe() + QStringLiteral(" has no action ") + action;
      return false;
    }
    AtspiAction* a = atspi_accessible_get_action_iface(obj_);
    GError* e = nullptr;
    const bool done = atspi_action_do_action(a, index, &e);
    g_object_unref(a);
    return !takeError(e, error) && done;
  }
  // The press a screen reader or switch access makes ("Press", or "click"
  // where a toolkit names it so).
  bool press(QString* error = nullptr) {
    for (const char* n : {"Press", "click", "Toggle"})
      if (actions().contains(QString::fromLatin1(n), Qt::CaseInsensitive)) return doAction(QString::fromLatin1(n), error);
    if (error) *error = describe() + QStringLiteral(" has no press action (") + actions().join(u',') + u')';
    return false;
  }

  // Text boxes: their contents.
  QString text() const {
    if (!obj_) return {};
    AtspiText* t = atspi_accessible_get_text_iface(obj_);
    if (!t) return {};
    GError* e = nullptr;
    const int n = atspi_text_get_character_count(t, &e);
    QString out;
    if (!takeError(e)) {
      out = takeString(atspi_text_get_text(t, 0, n, &e));
      takeError(e);
    }
    g_object_unref(t);
    return out;
  }
  // Types into a text box: its whole contents become the text.
  bool setText(const QString& text, QString* error = nullptr) {
    if (!obj_) return false;
    AtspiEditableText* t = atspi_accessible_get_editable_text_iface(obj_);
    if (!t) {
      if (error) *error = describe() + QStringLiteral(" is not editable text");
      return false;
    }
    GError* e = nullptr;
    const bool done = atspi_editable_text_set_text_contents(t, text.toUtf8().constData(), &e);
    g_object_unref(t);
    return !takeError(e, error) && done;
  }
  std::optional<double> value() const {
    if (!obj_) return std::nullopt;
    AtspiValue* v = atspi_accessible_get_value_iface(obj_);
    if (!v) return std::nullopt;
    GError* e = nullptr;
    const double d = atspi_value_get_current_value(v, &e);
    g_object_unref(v);
    if (takeError(e)) return std::nullopt;
    return d;
  }
  bool focus() {
    if (!obj_) return false;
    AtspiComponent* c = atspi_accessible_get_component_iface(obj_);
    if (!c) return false;
    GError* e = nullptr;
    const bool done = atspi_component_grab_focus(c, &e);
    g_object_unref(c);
    return !takeError(e) && done;
  }

  // The first object below this one (depth first, this one included) for
  // which pred holds; an invalid node when there is none.
  Node find(const std::function<bool(const Node&)>& pred, int maxDepth = 40) const {
    if (!obj_) return {};
    if (pred(*this)) return *this;
    if (maxDepth <= 0) return {};
    for (const Node& c : children())
      if (Node hit = c.find(pred, maxDepth - 1)) return hit;
    return {};
  }
  // By role (empty: any) and name (exact; empty: any), showing or not.
  Node find(const QString& role, const QString& name) const {
    return find([&](const Node& n) { return (role.isEmpty() || n.role() == role) && (name.isEmpty() || n.name() == name); });
  }
  // Every object below this one for which pred holds.
  void forEach(const std::function<void(const Node&)>& visit, int maxDepth = 40) const {
    if (!obj_) return;
    visit(*this);
    if (maxDepth <= 0) return;
    for (const Node& c : children()) c.forEach(visit, maxDepth - 1);
  }

 private:
  AtspiAccessible* obj_ = nullptr;
  QString trail_;
};

// The objects below a node, one line each, indented by depth: role, name,
// states and actions (for failure messages).
inline QString dump(const Node& root, int maxDepth = 40) {
  QString out;
  std::function<void(const Node&, int)> walk = [&](const Node& n, int depth) {
    out += QString(depth * 2, u' ') + n.describe() + QStringLiteral(" [") + n.states().join(u',') +
           QStringLiteral("] {") + n.actions().join(u',') + QStringLiteral("}\n");
    if (depth < maxDepth)
      for (const Node& c : n.children()) walk(c, depth + 1);
  };
  walk(root, 0);
  return out;
}

// Polls f (handling this program's events) until it gives a valid node.
inline Node waitFor(const std::function<Node()>& f, int ms) {
  QElapsedTimer t;
  t.start();
  for (;;) {
    if (Node n = f()) return n;
    if (t.elapsed() > ms) return {};
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(100);
  }
}

// The desktop's application of the given process (or, with pid 0, of the
// given name), once it has appeared on the bus.
inline Node application(const QString& appName, qint64 pid, int ms) {
  return waitFor(
      [&]() -> Node {
        AtspiAccessible* desktop = atspi_get_desktop(0);
        if (!desktop) return {};
        Node root(desktop, QString());
        for (const Node& app : root.children()) {
          GError* e = nullptr;
          const qint64 p = atspi_accessible_get_process_id(app.raw(), &e);
          if (takeError(e)) continue;
          if (pid ? p == pid : app.name() == appName) return Node(static_cast<AtspiAccessible*>(g_object_ref(app.raw())),
                                                                   QStringLiteral("application '") + appName + u'\'');
        }
        return {};
      },
      ms);
}

// The application's top-level window of that name (showing), once it is up.
inline Node window(const Node& app, const QString& title, int ms) {
  return waitFor(
      [&]() -> Node {
        for (const Node& w : app.children())
          if (w.name() == title && w.showing()) return w;
        return {};
      },
      ms);
}

// The first object under root of that role and name that is showing, once
// there is one.
inline Node showing(const Node& root, const QString& role, const QString& name, int ms = 60000) {
  return waitFor(
      [&] { return root.find([&](const Node& n) { return n.role() == role && n.name() == name && n.showing(); }); },
      ms);
}

}  // namespace atspi_test
