// The web-sites page's bookmarks: a folder of ".url" files, a Chromium
// bookmarks file and a Firefox places database become one tree; only web
// addresses are offered, links are not followed, every item stays under its
// own folder, a source that cannot be read says why; choosing one fills the
// page's address and name boxes.
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTest>

#include "panel/Favourites.h"
#include "panel/WebSiteMenuHolder.h"
#include "support/PanelFixture.h"

using namespace paneltest;
using testing_support::readAll;
using testing_support::writeAll;

namespace {

// "Title" for a site, "Title/" for a folder, children indented by two blanks.
QStringList outline(const panel::Favourite& f, int depth = 0) {
  QStringList out;
  for (const auto& c : f.children) {
    const bool site = c.kind == panel::Favourite::Kind::Site;
    out << QString(depth * 2, u' ') + c.title + (site ? QStringLiteral(" = ") + c.address : QStringLiteral("/"));
    if (!site) out << outline(c, depth + 1);
  }
  return out;
}

QStringList outline(QTreeWidgetItem* item, int depth = 0) {
  QStringList out;
  for (int i = 0; i < item->childCount(); ++i) {
    QTreeWidgetItem* c = item->child(i);
    out << QString(depth * 2, u' ') + c->text(0);
    out << outline(c, depth + 1);
  }
  return out;
}

void shortcut(const QString& path, const QByteArray& url) {
  writeAll(path, "[DEFAULT]\r\nBASEURL=http://ignored.example/\r\n[InternetShortcut]\r\nURL=" + url + "\r\nIconIndex=0\r\n");
}

// A folder of shortcuts with a subfolder, nested folders with the same
// names as elsewhere, addresses that are not web pages, and links.
void makeShortcutFolder(const QString& root, const QString& outside) {
  shortcut(root + QStringLiteral("/Home.url"), "https://home.example.org/");
  shortcut(root + QStringLiteral("/Site.url.url"), "http://site.example.org/");
  shortcut(root + QStringLiteral("/NEWS.URL"), "http://news.example.org/");
  shortcut(root + QStringLiteral("/Script.url"), "javascript:alert(1)");
  shortcut(root + QStringLiteral("/Local.url"), "file:///etc/passwd");
  writeAll(root + QStringLiteral("/NoAddress.url"), "[InternetShortcut]\r\nIconIndex=0\r\n");
  shortcut(root + QStringLiteral("/Links/Web.url"), "ftp://ftp.example.org/pub");
  shortcut(root + QStringLiteral("/A/B/Deep.url"), "https://deep.example.org/");
  shortcut(root + QStringLiteral("/A/C/Home.url"), "https://second-home.example.org/");
  shortcut(outside + QStringLiteral("/Secret.url"), "https://outside.example.org/");
  QFile::link(outside, root + QStringLiteral("/Linked"));
  QFile::link(outside + QStringLiteral("/Secret.url"), root + QStringLiteral("/Secret.url"));
}

const QByteArray kChromium = R"json({
  "checksum": "0", "version": 1,
  "roots": {
    "bookmark_bar": {"type": "folder", "name": "Bookmarks bar", "children": [
      {"type": "url", "name": "Example", "url": "https://example.com/"},
      {"type": "folder", "name": "Work", "children": [
        {"type": "url", "name": "Wiki", "url": "http://wiki.example.com/"},
        {"type": "url", "name": "Bad", "url": "javascript:void(0)"}]}]},
    "other": {"type": "folder", "name": "Other bookmarks", "children": [
      {"type": "url", "name": "Files", "url": "ftp://files.example.com/"},
      {"type": "url", "name": "Settings", "url": "chrome://settings"}]},
    "synced": {"type": "folder", "name": "Mobile bookmarks", "children": []}
  }
})json";

// SQL run on a database; fails the test on an error.
void exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql;
  sqlite3_free(error);
}

// A places database as a running Firefox keeps it: the older bookmarks in
// the database file, the newest one only in its write-ahead log, the file
// held in exclusive locking mode by the open connection returned.
sqlite3* openPlacesLikeABrowser(const QString& path) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
  exec(db,
       "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT);"
       "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, parent INTEGER,"
       " position INTEGER, title TEXT, guid TEXT);"
       "INSERT INTO moz_places VALUES (1, 'https://mozilla.example.org/'), (2, 'place:sort=8'),"
       " (3, 'http://news.example.net/'), (4, 'javascript:alert(1)');"
       "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', 'root________'),"
       " (2, 2, NULL, 1, 0, 'menu', 'menu________'), (3, 2, NULL, 1, 1, 'toolbar', 'toolbar_____'),"
       " (4, 2, NULL, 1, 2, 'tags', 'tags________'), (5, 1, 1, 2, 0, 'Mozilla', 'a1'),"
       " (6, 1, 2, 3, 0, 'Most Visited', 'a2'), (7, 2, NULL, 3, 1, 'News', 'a3'), (8, 1, 3, 7, 0, 'Net News', 'a4'),"
       " (9, 1, 4, 2, 1, 'Script', 'a5'), (10, 3, NULL, 2, 2, NULL, 'a6'), (11, 1, 1, 4, 0, 'tagged', 'a7');");
  exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; PRAGMA locking_mode=EXCLUSIVE;");
  exec(db,
       "INSERT INTO moz_places VALUES (5, 'https://fresh.example.org/');"
       "INSERT INTO moz_bookmarks VALUES (12, 1, 5, 7, 1, 'Fresh', 'a8');");
  return db;
}

TEST(Favourites, ShortcutFolderKeepsEveryItemUnderItsOwnFolder) {
  QTemporaryDir dir, outside;
  makeShortcutFolder(dir.path(), outside.path());
  const QByteArray before = readAll(dir.path() + QStringLiteral("/Home.url"));
  EXPECT_EQ(outline(panel::readShortcutFolder(dir.path(), QStringLiteral("Favorites"))),
            (QStringList{"Home = https://home.example.org/", "NEWS = http://news.example.org/",
                         "Site = http://site.example.org/", "A/", "  B/", "    Deep = https://deep.example.org/", "  C/",
                         "    Home = https://second-home.example.org/", "Links/", "  Web = ftp://ftp.example.org/pub"}));
  // Only read.
  EXPECT_EQ(readAll(dir.path() + QStringLiteral("/Home.url")), before);
}

TEST(Favourites, ChromiumBookmarksFile) {
  QTemporaryDir dir;
  writeAll(dir.path() + QStringLiteral("/Bookmarks"), kChromium);
  EXPECT_EQ(outline(panel::readChromiumBookmarks(dir.path() + QStringLiteral("/Bookmarks"), QStringLiteral("Chromium"))),
            (QStringList{"Bookmarks bar/", "  Example = https://example.com/", "  Work/",
                         "    Wiki = http://wiki.example.com/", "Other bookmarks/", "  Files = ftp://files.example.com/",
                         "Mobile bookmarks/"}));
}

// Firefox keeps its database open and locked while it runs, the bookmark
// added last still in the log. It is read all the same, and neither file is
// touched: the browser goes on writing.
TEST(Favourites, FirefoxPlacesOfARunningBrowser) {
  QTemporaryDir dir;
  const QString places = dir.path() + QStringLiteral("/places.sqlite");
  sqlite3* browser = openPlacesLikeABrowser(places);
  ASSERT_NE(browser, nullptr);
  ASSERT_GT(QFileInfo(places + QStringLiteral("-wal")).size(), 0) << "the newest bookmark should be in the log only";
  const QByteArray file = readAll(places), log = readAll(places + QStringLiteral("-wal"));
  EXPECT_EQ(outline(panel::readFirefoxPlaces(places, QStringLiteral("Firefox"))),
            (QStringList{"Bookmarks Menu/", "  Mozilla = https://mozilla.example.org/", "Bookmarks Toolbar/", "  News/",
                         "    Net News = http://news.example.net/", "    Fresh = https://fresh.example.org/"}));
  EXPECT_EQ(readAll(places), file);
  EXPECT_EQ(readAll(places + QStringLiteral("-wal")), log);
  exec(browser, "INSERT INTO moz_places VALUES (6, 'https://later.example.org/');");
  sqlite3_close(browser);
}

// A source that cannot be read says why in its own folder and hides none of
// the others; the damaged file stays as it was.
TEST(Favourites, DamagedSourcesSayWhyAndHideNothingElse) {
  struct Damage {
    const char* file;  // below the home folder
    QByteArray bytes;
    const char* folder;
    const char* why;  // part of the note
  };
  const Damage cases[] = {
      {".mozilla/firefox/abc.default/places.sqlite", QByteArray(8192, 'x'), "Firefox (abc.default)",
       "is not a places database"},
      {".mozilla/firefox/abc.default/places.sqlite", QByteArray(), "Firefox (abc.default)", "is not a places database"},
      {".config/chromium/Default/Bookmarks", "{ not json", "Chromium", "is not a bookmarks file"},
      {".config/google-chrome/Profile 1/Bookmarks", R"({"roots": 3})", "Google Chrome (Profile 1)",
       "is not a bookmarks file"},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.file);
    QTemporaryDir home;
    const QString path = home.path() + u'/' + QString::fromUtf8(d.file);
    writeAll(path, d.bytes);
    shortcut(home.path() + QStringLiteral("/Favorites/News.url"), "http://news.example.org/");
    const panel::Favourite all = panel::collectFavourites(home.path(), QStringLiteral("Favorites"));
    ASSERT_EQ(all.children.size(), 2u);
    const panel::Favourite& unread = all.children[0];
    EXPECT_EQ(unread.title, QString::fromUtf8(d.folder));
    ASSERT_EQ(unread.children.size(), 1u);
    EXPECT_EQ(unread.children[0].kind, panel::Favourite::Kind::Note);
    EXPECT_TRUE(unread.children[0].title.contains(QString::fromUtf8(d.why))) << unread.children[0].title.toStdString();
    EXPECT_EQ(outline(all.children[1]), QStringList{"News = http://news.example.org/"});
    EXPECT_EQ(readAll(path), d.bytes);
  }
}

TEST(Favourites, OnlyWebAddressesAreOffered) {
  struct Address {
    const char* text;
    bool offered;
  };
  const Address addresses[] = {{"http://a.example/", true},   {"HTTPS://a.example/x?y", true},
                               {"ftp://a.example/", true},    {" https://a.example/ ", true},
                               {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
                               {"mailto:a@b.example", false}, {"http://", false},
                               {"", false},                   {"chrome://settings", false},
                               {"data:text/html,hi", false},  {"place:sort=8", false},
                               {"vbscript:msgbox(1)", false}};
  for (const Address& a : addresses) EXPECT_EQ(panel::offeredAddress(QString::fromUtf8(a.text)), a.offered) << a.text;
}

// A home folder with every source: the panel's tree shows them, typing t
// builds it again, and a chosen bookmark fills the web page's boxes.
class PanelFavourites : public PanelFixture {
 protected:
  PanelFavourites() {
    writeIni(fullSettings());
    shortcut(home.path() + QStringLiteral("/Favorites/News.url"), "http://news.example.org/");
    shortcut(home.path() + QStringLiteral("/Favorites/Links/Mail.url"), "https://mail.example.org/");
    writeAll(home.path() + QStringLiteral("/.config/chromium/Default/Bookmarks"), kChromium);
    writeAll(home.path() + QStringLiteral("/.mozilla/firefox/abc.default/places.sqlite"), "damaged");
  }
  QTemporaryDir home;
  platform::ScopedService<platform::SystemInfo> info{
      std::make_shared<NamedUser>(platform::SystemInfo::createReal()->userName(), home.path())};
};

TEST_F(PanelFavourites, TreeFromEverySourceAndAChosenSiteFillsTheWebPage) {
  auto& p = panel();
  ASSERT_EQ(p.favouritesTree->topLevelItemCount(), 1);
  QTreeWidgetItem* root = p.favouritesTree->topLevelItem(0);
  EXPECT_EQ(root->text(0), QStringLiteral("Favorites"));
  EXPECT_TRUE(root->isExpanded());
  QStringList shown = outline(root);
  ASSERT_EQ(shown.size(), 14);
  const QString damaged = home.path() + QStringLiteral("/.mozilla/firefox/abc.default/places.sqlite is not a places database");
  EXPECT_TRUE(shown[1].startsWith(QStringLiteral("  ") + damaged)) << shown[1].toStdString();
  shown.removeAt(1);
  EXPECT_EQ(shown, (QStringList{"Firefox (abc.default)", "Chromium", "  Bookmarks bar", "    Example", "    Work",
                                "      Wiki", "  Other bookmarks", "    Files", "  Mobile bookmarks", "Favorites folder",
                                "  News", "  Links", "    Mail"}));

  // A folder or a note opens no menu; Enter on a bookmark does, and its item
  // fills the boxes without storing anything.
  const QByteArray settings = readAll(ini());
  p.sitePhraseBox->setText(QStringLiteral("[read mail]"));
  auto* menu = core::formAs<panel::WebSiteMenuHolder>(QStringLiteral("frm_Menu3"));
  ASSERT_NE(menu, nullptr);
  for (QTreeWidgetItem* notSite : {root, root->child(0), root->child(0)->child(0), root->child(2)}) {
    p.favouriteClicked(notSite);
    EXPECT_FALSE(menu->popupMenu->isVisible()) << notSite->text(0).toStdString();
  }
  QTreeWidgetItem* mail = root->child(2)->child(1)->child(0);
  ASSERT_EQ(mail->text(0), QStringLiteral("Mail"));
  p.favouritesTree->setCurrentItem(mail);
  QTest::keyClick(p.favouritesTree, Qt::Key_Return);
  EXPECT_TRUE(menu->popupMenu->isVisible());
  EXPECT_EQ(menu->popupMenu->activeAction(), menu->addSiteAction) << "Enter would not choose the item";
  EXPECT_EQ(menu->addSiteAction->text(), QStringLiteral("Add Site To Zedod Ovudedudo"));
  menu->addSiteAction->trigger();
  menu->popupMenu->hide();
  EXPECT_EQ(p.siteAddressBox->text(), QStringLiteral("https://mail.example.org/"));
  EXPECT_EQ(p.siteNameBox->text(), QStringLiteral("Mail"));
  EXPECT_EQ(p.sitePhraseBox->text(), QStringLiteral("[read mail]"));
  host->runQueue();
  EXPECT_TRUE(spoken().isEmpty());
  EXPECT_EQ(readAll(ini()), settings);

  // t builds the tree again (with what is there now); T and F5 do not. The
  // bookmark chosen before still fills the boxes after a rebuild.
  shortcut(home.path() + QStringLiteral("/Favorites/Added.url"), "http://added.example.org/");
  QTest::keyClick(p.favouritesTree, 'T');
  QTest::keyClick(p.favouritesTree, Qt::Key_F5);
  EXPECT_EQ(p.favouritesTree->topLevelItem(0)->text(0), QStringLiteral("Favorites"));
  QTest::keyClick(p.favouritesTree, 't');
  root = p.favouritesTree->topLevelItem(0);
  EXPECT_EQ(root->text(0), QStringLiteral("Internet Favorites"));
  EXPECT_EQ(root->child(2)->child(0)->text(0), QStringLiteral("Added"));
  p.siteAddressBox->clear();
  menu->addSiteAction->trigger();
  EXPECT_EQ(p.siteAddressBox->text(), QStringLiteral("https://mail.example.org/"));
}

}  // namespace
