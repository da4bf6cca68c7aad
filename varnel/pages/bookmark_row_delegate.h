#pragma once

#include <QHash>
#include <QImage>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <array>
#include <optional>

class QAbstractItemView;

namespace varnel::services {
class FaviconSource;
}

namespace varnel::pages {

// Paints a bookmark as the library's page rows look: its site icon, its title on up to two lines, its
// site under it and the actions button at the end; a row being swiped away slides over the
// destructive colour. Site icons are decoded once per address, until the source announces new ones.
class BookmarkRowDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static inline const QString kActionsTip = QStringLiteral("Bookmark actions");

  BookmarkRowDelegate(services::FaviconSource* icons, QAbstractItemView* view);

  // Where the actions button of the row of `index`, drawn in `row`, is.
  QRect actionsRect(const QModelIndex& index, const QRect& row) const;
  // The row being swiped and how far it has moved; an invalid index ends the swipe.
  void setSwipe(const QModelIndex& index, int offset);
  // Forgets the fonts and text widths measured so far, after the view's font or text scale changed.
  void fontsChanged();

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 private:
  struct Box {
    QRect icon;
    QRect title;
    QRect site;
    QRect actions;
  };

  struct Fonts {
    QFont title;
    QFont site;
    int titleHeight = 0;
    int siteHeight = 0;
  };

  const Fonts& fonts() const;
  Box boxFor(const QRect& row, int titleLines) const;
  // One line when the whole title fits the width, else two. Shaping a whole title is costly, so a
  // title of Latin letters is first estimated from its characters' advances, each measured once;
  // only a title the estimate puts near the width is shaped, once per text.
  int titleLines(const QString& title, int width) const;
  std::optional<double> estimatedWidth(const QString& text) const;
  const QImage& iconFor(const QString& url) const;

  QPointer<services::FaviconSource> icons_;
  QAbstractItemView* view_;
  mutable std::optional<Fonts> fonts_;
  mutable std::array<float, 0x300> advances_;
  mutable QHash<QString, int> titleWidths_;
  mutable QHash<QString, QImage> decoded_;
  QPersistentModelIndex swiped_;
  int offset_ = 0;
};

}  // namespace varnel::pages
