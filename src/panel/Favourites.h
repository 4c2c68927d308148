#pragma once
// The user's browser bookmarks, read for the Control Panel's web-sites page
// so that a bookmarked site becomes a voice command without retyping its
// address: Firefox's places database, Chromium's and Chrome's bookmarks
// files, and a folder of Internet Shortcut (".url") files. Every source is
// only read, never changed (Firefox's database is read from a private copy).
// Only http, https and ftp addresses are offered; folders are walked without
// following symbolic links.
#include <QString>
#include <vector>

namespace panel {

struct Favourite {
  // A note says why a source could not be read (its title is the reason).
  enum class Kind { Folder, Site, Note };
  Kind kind = Kind::Folder;
  QString title;
  QString address;  // a site's address; a folder's path where it has one
  std::vector<Favourite> children;

  static Favourite folder(QString title, QString path = {}) { return {Kind::Folder, std::move(title), std::move(path), {}}; }
  static Favourite site(QString title, QString address) { return {Kind::Site, std::move(title), std::move(address), {}}; }
  static Favourite note(QString why) { return {Kind::Note, std::move(why), {}, {}}; }
};

// True for the addresses the page offers: http, https and ftp.
bool offeredAddress(const QString& address);

// The ".url" files of folder and, below them, its subfolders, each under its
// own folder node (titled with the folder's name, its path as address). A
// shortcut's title is its file name before ".url"; its address is [InternetShortcut]
// URL. Symbolic links are skipped; unreadable folders add nothing.
Favourite readShortcutFolder(const QString& folder, const QString& title);

// A Chromium or Chrome "Bookmarks" file: its roots (bookmarks bar, other,
// synced) as folders. Throws std::runtime_error saying why for a file that
// cannot be read or is not a bookmarks file.
Favourite readChromiumBookmarks(const QString& file, const QString& title);

// A Firefox "places.sqlite": its bookmark folders and bookmarks. The
// database (and its write-ahead log) is copied to a private temporary folder
// first, so that a running Firefox is never disturbed. Throws
// std::runtime_error saying why when it cannot be read.
Favourite readFirefoxPlaces(const QString& file, const QString& title);

// Every source found for the user whose home folder is home: the Firefox
// profiles (~/.mozilla/firefox/*/places.sqlite), Chromium and Google Chrome
// profiles (~/.config/<browser>/<profile>/Bookmarks) and the folder
// ~/Favorites. A source that is missing is left out; one that cannot be read
// (a damaged file, a database that cannot be opened) is a folder holding one
// note that says why.
Favourite collectFavourites(const QString& home, const QString& rootTitle);

}  // namespace panel
