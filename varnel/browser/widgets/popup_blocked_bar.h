#pragma once

#include "varnel/browser/widgets/tab_area_bar.h"

#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace varnel::browser {

class SurfaceGuard;

struct PopupBlockedBarInputs {
  int blockedCount = 1;
  bool collapsed = false;
  bool isPrivate = false;
  // The tab whose page's pop-ups were blocked, and that page's document where the host tells it.
  QString tabId;
  std::optional<qint64> document;
};

struct PopupBlockedBarCallbacks {
  std::function<void()> onAllowAlways;
  std::function<void()> onAllowThisVisit;
  std::function<void()> onDismiss;
  std::function<void()> onExpand;
};

// The thin bar under the toolbar while the active tab has blocked pop-ups: the count and the ways to
// allow them for the page's site, or, collapsed, only the count and a button that brings them back.
class PopupBlockedBar : public TabAreaBar {
  Q_OBJECT

 public:
  // "Pop-up blocked", with " · " and the count from two on.
  static QString label(int blockedCount);

  explicit PopupBlockedBar(PopupBlockedBarCallbacks callbacks, QWidget* parent = nullptr);

  void setInputs(const PopupBlockedBarInputs& inputs);

  QString text() const;
  QPushButton* allowButton() const { return allow_; }
  QToolButton* optionsButton() const { return options_; }
  QToolButton* dismissButton() const { return dismiss_; }
  QToolButton* expandButton() const { return expand_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  PopupBlockedBarCallbacks callbacks_;
  PopupBlockedBarInputs inputs_;
  SurfaceGuard* guard_;
  QLabel* text_;
  QPushButton* allow_;
  QToolButton* options_;
  QToolButton* dismiss_;
  QToolButton* expand_;
};

}  // namespace varnel::browser
