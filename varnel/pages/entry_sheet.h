#pragma once

#include "varnel/pages/library_glyphs.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace varnel::services {
class FaviconSource;
}

namespace varnel::pages {

// The sheet of one bookmark or history entry: the site's icon, title and a line under it, then its
// actions. Every action first closes the sheet.
class EntrySheet : public QWidget {
  Q_OBJECT

 public:
  struct Tile {
    LibraryGlyph glyph;
    QString label;
    std::function<void()> run;
    bool destructive = false;
  };

  EntrySheet(services::FaviconSource* icons, const QString& url, const QString& title,
             const QString& subtitle, const QList<Tile>& tiles, QWidget* parent = nullptr);

  // Shows the sheet from the bottom of `screen`'s window.
  static void open(QWidget* screen, EntrySheet* sheet);

 signals:
  void chosen();
};

}  // namespace varnel::pages
