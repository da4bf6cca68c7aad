#pragma once

#include "varnel/pages/help_texts.h"
#include "varnel/pages/library_glyphs.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace varnel::browser {
class PaintedIcon;
}

namespace varnel::pages {

// A row of the help page: an icon, a title and an optional subtitle. With help entries it opens and
// closes to show them under it; otherwise a click runs its action.
class HelpActionTile : public QWidget {
  Q_OBJECT

 public:
  struct Content {
    LibraryGlyph glyph;
    QString title;
    std::optional<QString> subtitle;
    QList<HelpEntry> entries;
    std::function<void()> action;
    std::optional<QString> trailingLabel;
  };

  explicit HelpActionTile(Content content, QWidget* parent = nullptr);

  bool isExpandable() const { return !content_.entries.isEmpty(); }
  bool isExpanded() const { return expanded_; }
  QWidget* entriesView() const { return entries_; }
  void activate();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Content content_;
  bool expanded_ = false;
  browser::PaintedIcon* arrow_ = nullptr;
  QWidget* entries_ = nullptr;
};

}  // namespace varnel::pages
