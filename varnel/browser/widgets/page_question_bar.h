#pragma once

#include "varnel/browser/widgets/tab_area_bar.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QPainter;
class QPushButton;
class QRectF;

namespace varnel::browser {

class SurfaceGuard;

// A page's question that waits for its answer: the tab that asks and the address of who asks.
struct WaitingQuestion {
  QString tabId;
  QString url;
};

// The mark of a tab whose page asks: a round badge with a question mark, in `fill` with `ink` on it.
void paintQuestionBadge(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& ink);

// The bar in the tab in front while a page in another tab waits for an answer: every tab's loads wait
// with it, so the bar says who asks and why pages stay blank, and "Show" brings the asking tab forward.
// The question itself never comes forward or takes the keys on its own: a page in the background must
// not catch what the user types elsewhere.
class PageQuestionBar : public TabAreaBar {
  Q_OBJECT

 public:
  // The longest a host may take in the bar, so that a made-up long name cannot push "Show" away.
  static constexpr int kHostWidth = 320;

  // The question the bar tells of with `front` in front: the latest one asked from another tab.
  static std::optional<WaitingQuestion> shownFor(const QList<WaitingQuestion>& waiting,
                                                 const std::optional<QString>& front);
  // "<host> is asking a question; pages wait until it is answered", the host as the question names it.
  static QString sentence(const QString& host);

  explicit PageQuestionBar(std::function<void(const QString& tabId)> show, QWidget* parent = nullptr);

  void setQuestion(const WaitingQuestion& question);

  QString text() const;
  QPushButton* showButton() const { return show_; }

 private:
  std::function<void(const QString&)> onShow_;
  SurfaceGuard* guard_;
  QString tabId_;
  QLabel* text_;
  QPushButton* show_;
};

}  // namespace varnel::browser
