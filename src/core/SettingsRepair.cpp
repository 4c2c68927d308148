// Replacing a settings file that cannot be used by the factory settings,
// keeping the damaged one aside.
#include "core/SettingsRepair.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <optional>
#include <algorithm>

#include "core/ErrorReport.h"
#include "core/ErrorTrail.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace core {

// Returns the reason the file cannot be used, worded to follow "could not be used:", or an empty
// text when it is usable or absent. The tests run from cheap to costly, and parsing comes last.
QString settingsFileDamage(const QString& path) {
  const QFileInfo info(path);
  // A link whose target is gone does not count as existing, yet it occupies the path; it goes on
  // and fails at the open below.
  if (!info.exists() && !info.isSymLink()) return {};
  if (info.isDir()) return QStringLiteral("it is a folder");
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("it cannot be read (%1)").arg(f.errorString());
  const QByteArray bytes = f.readAll();
  // readAll can return part of the data on a read error, so the error state is checked before the
  // bytes are judged.
  if (f.error() != QFileDevice::NoError) return QStringLiteral("it cannot be read (%1)").arg(f.errorString());
  if (bytes.trimmed().isEmpty()) return QStringLiteral("it is empty");
  // Cleared so that the section list reflects the file as it is now and not cached contents.
  platform::IniFile::clearCache();
  if (!platform::IniFile(path).sections().contains(QStringLiteral("Setup"), Qt::CaseInsensitive))
    return QStringLiteral("it is not a settings file (it has no [Setup] section)");
  return {};
}

// Puts the factory settings at path and returns the full name under which the old entry was kept,
// or an empty text when there was none. Failures are raised as error 75. The factory bytes are
// read before anything is moved, so an unreadable factory file leaves the user's file where it
// was. A failed write after the move leaves the old entry under its kept name.
QString restoreFactorySettings(const QString& path) {
  const QString factory = platform::programFile(QStringLiteral("kelmori.b1k"));
  QFile factoryFile(factory);
  if (!factoryFile.open(QIODevice::ReadOnly))
    raise(75, QStringLiteral("Path/File access error: the factory settings file %1 cannot be read (%2)")
                  .arg(factory, factoryFile.errorString()));
  const QByteArray factoryBytes = factoryFile.readAll();
  factoryFile.close();
  QString kept;
  const QFileInfo info(path);
  if (info.exists() || info.isSymLink()) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    kept = path + QStringLiteral(".damaged-") + stamp;
    // A second repair within the same second finds the name taken and tries the endings "-2", "-3"
    // and so on until one is free.
    for (int n = 2; QFileInfo::exists(kept); ++n) kept = path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    // Moved, not copied: a folder or an unreadable file cannot be copied, and
    // the factory file then takes a free name.
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) != 0)
      raise(75, QStringLiteral("Path/File access error: %1 could not be kept as %2 (%3)")
                    .arg(path, kept, QString::fromLocal8Bit(std::strerror(errno))),
            static_cast<std::uint32_t>(errno));
  }
  // QSaveFile writes to a temporary file and replaces path only on commit, so a failed or short
  // write never leaves half a settings file there.
  QSaveFile out(path);
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (!out.open(QIODevice::WriteOnly) || out.write(factoryBytes) != factoryBytes.size() || !out.commit())
    raise(75, QStringLiteral("Path/File access error: %1 could not be written (%2)").arg(path, out.errorString()));
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // Later reads must see the factory values, not what was cached from the replaced file.
  platform::IniFile::clearCache();
  return kept;
}

// True when start-up can go on: the file was usable, absent or has been replaced. False after an
// error, once the user has been told that the program cannot start.
bool repairSettingsFileAtStart(const QString& path) {
  const QString damage = settingsFileDamage(path);
  if (damage.isEmpty()) return true;
  auto& dialogs = platform::service<platform::Dialogs>();
  const QString name = QFileInfo(path).fileName();
  try {
    const QString kept = restoreFactorySettings(path);
    const QString text = QStringLiteral("The settings file %1 could not be used: %2.\r\nIt was kept as %3 and the "
                                        "factory settings took its place; your own commands and options are in the "
                                        "kept file.")
                             .arg(name, damage, QFileInfo(kept).fileName());
    QString record = text;
    // Continuation lines are indented by two blanks so that they stay visibly under the record's
    // first line; recordSettingCorrections uses the same layout.
    record.replace(QStringLiteral("\r\n"), QStringLiteral("\r\n  "));
    appendErrorRecord(QStringLiteral("Settings file repaired at start: %1\r\n  %2").arg(path, record));
    dialogs.message(text, platform::kAppTitle, platform::Buttons::Ok, platform::Icon::Exclamation);
    return true;
  } catch (...) {
    // Taken before reportIn runs, so that the dialog below can quote this error's description.
    const TrailError e = currentError();
    reportIn(QStringLiteral("Module1.repairSettingsFileAtStart(path)"), Args::single(path));
    dialogs.message(QStringLiteral("The settings file %1 could not be used: %2.\r\nThe factory settings could not "
                                   "be put in its place either: %3\r\nKelmora cannot start.")
                        .arg(name, damage, e.description),
                    platform::kAppTitle, platform::Buttons::Ok, platform::Icon::Critical);
    return false;
  }
}

namespace {

// Both bounds are allowed values. The pair 0 and 2 also marks an option box for nearestInRange, so
// a plain number given that range would be corrected to 1 instead of 2.
struct Range {
  const char* key;
  double low;
  double high;
};

// The [Setup] numbers and the ranges their controls and timers accept.
const Range kRanges[] = {
    {"DVOLUME", 1, 65535},          {"DPITCH", 50, 400},         {"DSPEED", 50, 250},
    {"listeninterval", 1000, 10000}, {"checkmin", 1, 99},        {"size", 16, 999},
    {"xxpos", -32768, 32767},       {"yypos", -32768, 32767},
    // Option boxes: off, on (2, greyed, is kept where it is stored).
    {"Load on winstart", 0, 2},     {"Showoptions", 0, 2},       {"PlayGreeting", 0, 2},
    {"checkpop", 0, 2},             {"hideballon", 0, 2},        {"enableshutdown", 0, 2},
    {"mainmin", 0, 2},              {"listenalways", 0, 2},      {"multiuser", 0, 2},
    {"personality", 0, 2},          {"syspassenabled", 0, 2},    {"sysklpassenabled", 0, 2},
    {"ignorechr", 0, 2},            {"checkmails", 0, 2},        {"Helpprompts", 0, 2},
};

const QString kSetupSection = QStringLiteral("Setup");

// The stored number, or nothing for text that is not one.
std::optional<double> numberOf(const QString& text) {
  bool ok = false;
  const double d = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}

// A number out of an option box's range goes to off or on, never to grey.
double nearestInRange(const Range& r, double value) {
  // A DVOLUME of 70000 becomes 65535 and a checkmin of 0 becomes 1, but an option box holding 5
  // becomes 1, not 2.
  const double high = r.high == 2 && r.low == 0 ? 1 : r.high;
  if (value < r.low) return r.low;
  if (value > r.high) return high;
  return value;
}

// The character's box (left, top, size) kept on a visible screen: when it
// shows on none, it moves onto the primary screen's free area.
std::optional<QPoint> placeOnScreen(int x, int y, int size) {
  // Screens can be queried only under a GUI application; without one the position is left alone.
  // Nothing is also the answer when the box is already visible enough, so a returned point means
  // that the box was out of view.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
  const QRect box(x, y, std::max(size, 16), std::max(size, 16));
  const auto screens = QGuiApplication::screens();
  for (const QScreen* s : screens) {
    const QRect seen = s->availableGeometry().intersected(box);
    // At least a quarter of the character in view: the user can find it.
    if (!seen.isEmpty() && seen.width() * 2 >= box.width() && seen.height() * 2 >= box.height()) return std::nullopt;
  }
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return std::nullopt;
  const QRect area = primary->availableGeometry();
  // With a 1920 pixel wide area starting at 0, a box of 128 at x 1860 shows only 60 pixels and
  // moves to 1792. The inner max covers a box larger than the area: std::clamp needs an upper
  // bound not below the lower one, and the box then sits at the left edge.
  const int nx = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - box.width()));
  const int ny = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - box.height()));
  return QPoint(nx, ny);
}

}  // namespace

// Gives, for example, "[Setup] DPITCH: 900 -> 400".
QString SettingCorrection::text() const {
  return QStringLiteral("[%1] %2: %3 -> %4").arg(section, key, from, to);
}

// Brings stored [Setup] numbers into range, then moves an off-screen character into view, and
// returns what was changed. Missing keys are not created, and text that is no number is left as it
// is. Changes are collected first and written together at the end.
std::vector<SettingCorrection> correctSettingValues(const QString& path) {
  std::vector<SettingCorrection> out;
  platform::IniFile::clearCache();
  platform::IniFile ini(path);
  // The snapshot keeps showing the values as first read; corrections made below live only in
  // changes until apply.
  const platform::IniFile::Snapshot snap = ini.snapshot();
  std::vector<platform::IniFile::Change> changes;
  auto stored = [&](const QString& key) { return snap.read(kSetupSection, key); };
  auto set = [&](const QString& key, const QString& from, const QString& to) {
    out.push_back({kSetupSection, key, from, to});
    changes.push_back({kSetupSection, key, to});
  };
  for (const Range& r : kRanges) {
    const QString key = QString::fromLatin1(r.key);
    const QString text = stored(key);
    if (text == platform::IniFile::NotFound) continue;
    const std::optional<double> n = numberOf(text);
    // A value within range keeps its stored spelling, fractions included: a DPITCH of "50.5" is
    // not rounded.
    if (!n || (*n >= r.low && *n <= r.high)) continue;
    set(key, text, QString::number(static_cast<qint64>(std::llround(nearestInRange(r, *n)))));
  }
  // The position, once each number is in range.
  auto current = [&](const QString& key) -> std::optional<double> {
    // Searched from the newest change back, because the snapshot still holds the uncorrected
    // number.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
      if (it->key == key && it->value) return numberOf(*it->value);
    const QString text = stored(key);
    if (text == platform::IniFile::NotFound) return std::nullopt;
    return numberOf(text);
  };
  const auto x = current(QStringLiteral("xxpos"));
  const auto y = current(QStringLiteral("yypos"));
  const auto size = current(QStringLiteral("size"));
  // Both coordinates are needed to judge visibility. The range pass has already bounded them and
  // the size, so the conversions to int cannot overflow.
  if (x && y) {
    const int ix = static_cast<int>(std::llround(*x));
    const int iy = static_cast<int>(std::llround(*y));
    // A missing or non-numeric size is taken as 128 for this test only; it is not stored.
    if (const auto p = placeOnScreen(ix, iy, size ? static_cast<int>(std::llround(*size)) : 128)) {
      // Only a coordinate that moved is recorded. One key can be corrected twice: an xxpos of
      // 40000 first becomes 32767 and then, if that is out of view, an on-screen value, giving two
      // entries in that order. The later one must stay last.
      if (p->x() != ix) set(QStringLiteral("xxpos"), QString::number(ix), QString::number(p->x()));
      if (p->y() != iy) set(QStringLiteral("yypos"), QString::number(iy), QString::number(p->y()));
    }
  }
  // With nothing to correct, the file is not written at all.
  if (!changes.empty()) ini.apply(changes);
  return out;
}

// Writes one record for the whole list, with what as its headline and a line for each correction;
// an empty list leaves no record.
void recordSettingCorrections(const QString& what, const std::vector<SettingCorrection>& corrections) {
  if (corrections.empty()) return;
  QString text = what;
  for (const SettingCorrection& c : corrections) text += QStringLiteral("\r\n  ") + c.text();
  appendErrorRecord(text);
}

}  // namespace core
