#pragma once

#include "varnel_core/bookmark.h"

#include <QList>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QToolButton;

namespace varnel::browser {

// The bookmarks as one row of flat buttons under the toolbar: the first ten in list order, the rest in
// a "Hidden bookmarks" menu. With no bookmarks it takes no space.
class BookmarkBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kShown = 10;

  explicit BookmarkBar(std::function<void(const QString& url)> onOpenUrl, QWidget* parent = nullptr);

  void setBookmarks(const QList<Bookmark>& bookmarks);

  QList<QToolButton*> buttons() const;
  // The menu button of the bookmarks past the tenth; none when there are ten or fewer.
  QToolButton* overflowButton() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void(const QString& url)> onOpenUrl_;
  QHBoxLayout* row_;
  // The (url, title) pairs the buttons were made for.
  QList<QPair<QString, QString>> shown_;
};

}  // namespace varnel::browser
