#pragma once

#include "varnel/browser/widgets/page_kit/painted_icon.h"

#include <QString>

class QStackedLayout;
class QVBoxLayout;
class QWidget;

namespace varnel::design {
class IconButton;
class MessageBar;
}  // namespace varnel::design

namespace varnel::browser {

// The frame the library's list pages share, laid into the page: a title bar with the page's one
// action, the page's own bars under it (search, filter), a stack of what the page shows (its empty
// states and its list) taking the room left, optional footers, and a message bar over the page.
class ListPageFrame {
 public:
  struct Action {
    IconPainter icon;
    QString tooltip;
    QString objectName;
  };

  ListPageFrame(QWidget* page, const QString& title, const Action& action);

  design::IconButton* action() const { return action_; }
  design::MessageBar* messages() const { return messages_; }

  // A bar under the title bar and the bars added before it.
  void addBar(QWidget* bar);
  // A block the content stack can show, answered back.
  QWidget* addContent(QWidget* content);
  // An empty state the content stack can show: an icon, a title and a message.
  QWidget* addEmptyState(IconPainter icon, const QString& title, const QString& message,
                         const QString& objectName);
  void showContent(QWidget* content);
  QWidget* shownContent() const;
  // A bar at the bottom of the page, under the content.
  void addFooter(QWidget* footer);

 private:
  QWidget* page_;
  QVBoxLayout* column_;
  QStackedLayout* content_;
  design::IconButton* action_;
  design::MessageBar* messages_;
  int barsEnd_;
};

}  // namespace varnel::browser
