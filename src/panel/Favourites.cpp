// Reading the user's browser bookmarks (Firefox, Chromium, Chrome, a folder
// of ".url" files) into one tree for the web-sites page.
#include "panel/Favourites.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <map>
#include <set>
#include <stdexcept>

#include "platform/IniFile.h"

namespace panel {

namespace {

// Shortcut files are small; anything bigger is no shortcut.
constexpr qint64 kMaxShortcutBytes = 64 * 1024;
// Bookmark files and databases beyond this are not read.
constexpr qint64 kMaxBookmarkBytes = 256 * 1024 * 1024;
// Nesting deeper than this is not followed (a loop in a damaged database).
constexpr int kMaxDepth = 64;

// Readers report failure by throwing. The text goes out as UTF-8, and collectFavourites() turns it
// back into a QString for the note it shows in place of the source.
[[noreturn]] void fail(const QString& why) { throw std::runtime_error(why.toStdString()); }

// [InternetShortcut] URL of a shortcut file; empty when it has none.
QString shortcutAddress(const QString& path) {
  // A missing file has size 0 and passes this check. An empty result is enough to drop the
  // shortcut, because offeredAddress() refuses an address without a host.
  if (QFileInfo(path).size() > kMaxShortcutBytes) return {};
  try {
    return platform::IniFile(path).value(QStringLiteral("InternetShortcut"), QStringLiteral("URL")).value_or(QString()).trimmed();
  } catch (const std::exception&) {
    return {};  // unreadable: no address, so it is not offered
  }
}

// Appends the folder's sites, then one node per subfolder, to into. The starting folder has depth
// 0, so depth 64 is still read and a folder at depth 65 is shown with no children. Subfolders
// without shortcuts get a node too.
void walkShortcuts(const QString& folder, Favourite& into, int depth) {
  if (depth > kMaxDepth) return;
  const QDir dir(folder);
  // Shortcuts first, then the subfolders, each list in name order.
  const QFileInfoList files =
      dir.entryInfoList({QStringLiteral("*.url")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& f : files) {
    if (f.isSymLink()) continue;
    const QString name = f.fileName();
    // The name filter ignores case, so this search must too: "News.URL" gives the title "News".
    // The filter also guarantees that a match exists.
    const QString title = name.left(name.indexOf(QLatin1String(".url"), 0, Qt::CaseInsensitive));
    const QString address = shortcutAddress(f.filePath());
    if (offeredAddress(address)) into.children.push_back(Favourite::site(title, address));
  }
  const QFileInfoList folders =
      dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& d : folders) {
    if (d.isSymLink()) continue;
    Favourite sub = Favourite::folder(d.fileName(), d.filePath());
    walkShortcuts(d.filePath(), sub, depth + 1);
    into.children.push_back(std::move(sub));
  }
}

// Adds at most one child to into: a site for a "url" node, or a folder whose children are
// converted first, in file order. A node of another type, or a child that is not an object (it
// becomes an empty one), adds nothing.
void chromiumNode(const QJsonObject& node, Favourite& into, int depth) {
  if (depth > kMaxDepth) return;
  const QString type = node.value(QStringLiteral("type")).toString();
  const QString name = node.value(QStringLiteral("name")).toString();
  if (type == QLatin1String("url")) {
    const QString address = node.value(QStringLiteral("url")).toString();
    if (offeredAddress(address)) into.children.push_back(Favourite::site(name, address));
  } else if (type == QLatin1String("folder")) {
    Favourite sub = Favourite::folder(name);
    for (const QJsonValue& child : node.value(QStringLiteral("children")).toArray())
      chromiumNode(child.toObject(), sub, depth + 1);
    into.children.push_back(std::move(sub));
  }
}

// Copies what a database needs to be read (the file and its write-ahead
// log) into dir.
QString privateCopy(const QString& file, const QTemporaryDir& dir) {
  // SQLite looks for the write-ahead log under the database's own name plus "-wal", so both copies
  // must share this base name.
  const QString copy = dir.filePath(QStringLiteral("places.sqlite"));
  if (!QFile::copy(file, copy)) fail(QStringLiteral("%1 cannot be read").arg(file));
  // The log can hold commits not yet moved into the main file, so the latest bookmarks may be only
  // there. Without a log the main file is read alone.
  if (QFileInfo(file + QStringLiteral("-wal")).isFile()) QFile::copy(file + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
  return copy;
}

// One bookmark row joined with its address. Type 1 becomes a site and type 2 a folder; other types
// are dropped by firefoxChildren(). The url is empty when the row has no matching place.
struct PlaceRow {
  qint64 id;
  int type;
  QString title;
  QString guid;
  QString url;
};

// Builds the tree from rows grouped by parent id, looking up one folder's children per call. Their
// order is the one the query in readFirefoxPlaces() gave them.
void firefoxChildren(const std::map<qint64, std::vector<PlaceRow>>& byParent, qint64 parent, Favourite& into,
                     std::set<qint64>& seen, int depth) {
  if (depth > kMaxDepth) return;
  const auto it = byParent.find(parent);
  if (it == byParent.end()) return;
  for (const PlaceRow& r : it->second) {
    // Each id is used once. If folder 5 lies in 7 and 7 in 5, the second meeting with 5 ends here
    // instead of recursing until the depth limit.
    if (!seen.insert(r.id).second) continue;
    if (r.type == 1) {
      // An untitled bookmark shows its address, so that the entry is not blank.
      if (offeredAddress(r.url)) into.children.push_back(Favourite::site(r.title.isEmpty() ? r.url : r.title, r.url));
    } else if (r.type == 2) {
      if (r.guid == QLatin1String("tags________")) continue;  // tags are not places
      // For these built-in folders the fixed guid decides the title, whatever the row's own title
      // says. Other folders keep their stored title.
      static const std::map<QString, QString> rootNames{{QStringLiteral("menu________"), QStringLiteral("Bookmarks Menu")},
                                                        {QStringLiteral("toolbar_____"), QStringLiteral("Bookmarks Toolbar")},
                                                        {QStringLiteral("unfiled_____"), QStringLiteral("Other Bookmarks")},
                                                        {QStringLiteral("mobile______"), QStringLiteral("Mobile Bookmarks")}};
      const auto named = rootNames.find(r.guid);
      Favourite sub = Favourite::folder(named != rootNames.end() ? named->second : r.title);
      firefoxChildren(byParent, r.id, sub, seen, depth + 1);
      into.children.push_back(std::move(sub));
    }
  }
}

}  // namespace

bool offeredAddress(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp");
}

Favourite readShortcutFolder(const QString& folder, const QString& title) {
  Favourite root = Favourite::folder(title, folder);
  // The walk filters links among a folder's entries but does not test its starting folder, so that
  // is done here. A linked folder gives a root without children, not an error.
  if (!QFileInfo(folder).isSymLink()) walkShortcuts(folder, root, 0);
  return root;
}

Favourite readChromiumBookmarks(const QString& file, const QString& title) {
  QFile f(file);
  // The size is tested before readAll() takes the whole file into memory. A missing file reports 0
  // and fails at open() instead.
  if (f.size() > kMaxBookmarkBytes) fail(QStringLiteral("%1 is too big").arg(file));
  if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("%1 cannot be read").arg(file));
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
  const QJsonObject roots = doc.object().value(QStringLiteral("roots")).toObject();
  // Text that does not parse, a document that is not an object and a missing or empty "roots" are
  // all refused here, since each leaves roots empty or sets the error.
  if (error.error != QJsonParseError::NoError || roots.isEmpty())
    fail(QStringLiteral("%1 is not a bookmarks file").arg(file));
  Favourite root = Favourite::folder(title, file);
  // The fixed list sets the order of the folders shown; other entries under "roots" are ignored.
  for (const char* key : {"bookmark_bar", "other", "synced"}) {
    const QJsonObject node = roots.value(QLatin1String(key)).toObject();
    if (!node.isEmpty()) chromiumNode(node, root, 0);
  }
  return root;
}

Favourite readFirefoxPlaces(const QString& file, const QString& title) {
  if (QFileInfo(file).size() > kMaxBookmarkBytes) fail(QStringLiteral("%1 is too big").arg(file));
  // Deletes itself and the copied database when this function returns or throws.
  QTemporaryDir dir;
  if (!dir.isValid()) fail(QStringLiteral("no temporary folder for reading %1").arg(file));
  const QString copy = privateCopy(file, dir);
  sqlite3* db = nullptr;
  // The copy is opened for writing because SQLite may have to recover the log and create its
  // shared-memory file beside it. Without the create flag a missing file is an error, not a new
  // empty database.
  if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // A failed open can still hand back a connection that must be closed; closing null does
    // nothing.
    sqlite3_close(db);
    fail(QStringLiteral("%1 is not a places database").arg(file));
  }
  std::map<qint64, std::vector<PlaceRow>> byParent;
  sqlite3_stmt* st = nullptr;
  // Folders have no row in moz_places, so an inner join would lose them. Sorting by position lets
  // the grouping below keep the order of siblings.
  const char* sql =
      "SELECT b.id, b.type, b.parent, b.title, b.guid, p.url FROM moz_bookmarks b "
      "LEFT JOIN moz_places p ON b.fk = p.id ORDER BY b.parent, b.position";
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    // The message belongs to the connection, so it is copied before the close.
    const QString why = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    fail(QStringLiteral("%1 is not a places database (%2)").arg(file, why));
  }
  // A NULL column becomes an empty string. The text is copied because SQLite's buffer lasts only
  // until the next step.
  auto text = [st](int col) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return t ? QString::fromUtf8(t) : QString();
  };
  qint64 rootId = -1;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    PlaceRow r{sqlite3_column_int64(st, 0), sqlite3_column_int(st, 1), text(3), text(4), text(5)};
    const qint64 parent = sqlite3_column_int64(st, 2);
    // The root's guid wins wherever it appears; until then the first row with parent 0 stands in.
    // If row 3 has parent 0 and row 8 has the root guid, rootId goes from 3 to 8 and stays there.
    if (r.guid == QLatin1String("root________") || (rootId < 0 && parent == 0)) rootId = r.id;
    byParent[parent].push_back(std::move(r));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  // Tested after both handles are released, so the throw leaks neither. A read that broke off is
  // refused rather than shown as a shorter list.
  if (rc != SQLITE_DONE) fail(QStringLiteral("%1 cannot be read to its end").arg(file));
  Favourite root = Favourite::folder(title, file);
  // Starting with the root as seen keeps a damaged row from placing the root inside its own tree.
  std::set<qint64> seen{rootId};
  if (rootId >= 0) firefoxChildren(byParent, rootId, root, seen, 0);
  return root;
}

Favourite collectFavourites(const QString& home, const QString& rootTitle) {
  Favourite root = Favourite::folder(rootTitle);
  // Catches each reader's failure separately, so one damaged profile becomes a folder with a note
  // while the other sources are still listed.
  auto add = [&](const QString& title, const QString& file, Favourite (*reader)(const QString&, const QString&)) {
    try {
      root.children.push_back(reader(file, title));
    } catch (const std::exception& e) {
      Favourite unread = Favourite::folder(title, file);
      unread.children.push_back(Favourite::note(QString::fromUtf8(e.what())));
      root.children.push_back(std::move(unread));
    }
  };
  const QDir firefox(home + QStringLiteral("/.mozilla/firefox"));
  // A missing browser folder lists no entries, so the loop simply does not run.
  for (const QFileInfo& profile : firefox.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
    const QString places = profile.filePath() + QStringLiteral("/places.sqlite");
    if (QFileInfo(places).isFile() && !QFileInfo(places).isSymLink())
      add(QStringLiteral("Firefox (%1)").arg(profile.fileName()), places, readFirefoxPlaces);
  }
  const std::pair<const char*, const char*> chromes[] = {{"chromium", "Chromium"}, {"google-chrome", "Google Chrome"}};
  for (const auto& [folder, name] : chromes) {
    const QDir config(home + QStringLiteral("/.config/") + QLatin1String(folder));
    for (const QFileInfo& profile : config.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
      const QString file = profile.filePath() + QStringLiteral("/Bookmarks");
      if (!QFileInfo(file).isFile() || QFileInfo(file).isSymLink()) continue;
      // The profile is named only when it is not the default: "Default" under chromium gives
      // "Chromium", "Profile 1" under google-chrome gives "Google Chrome (Profile 1)".
      const QString title = profile.fileName() == QLatin1String("Default")
                                ? QString::fromLatin1(name)
                                : QStringLiteral("%1 (%2)").arg(QLatin1String(name), profile.fileName());
      add(title, file, readChromiumBookmarks);
    }
  }
  const QString shortcuts = home + QStringLiteral("/Favorites");
  if (QFileInfo(shortcuts).isDir() && !QFileInfo(shortcuts).isSymLink())
    root.children.push_back(readShortcutFolder(shortcuts, QStringLiteral("Favorites folder")));
  return root;
}

}  // namespace panel
