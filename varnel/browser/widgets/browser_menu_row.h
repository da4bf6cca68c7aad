#pragma once

#include "varnel/browser/widgets/page_kit/painted_icon.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace varnel::browser {

// One row of the browser menu: a glyph, the label, and at the end a count or a keyboard hint and a
// chevron, or an element of its own (the desktop-site switch). A row without an action is shown faint
// and does not react. A count wins over a hint.
struct MenuRowContent {
  IconPainter icon;
  QString label;
  std::function<void()> onTap;
  bool showChevron = false;
  bool emphasized = false;
  std::optional<QString> hint;
  std::optional<int> count;
  QWidget* trailing = nullptr;
  QWidget* leading = nullptr;
};

class BrowserMenuRow : public QWidget {
  Q_OBJECT

 public:
  explicit BrowserMenuRow(MenuRowContent content, QWidget* parent = nullptr);

  QString label() const { return content_.label; }
  // The count or hint shown at the end; empty when none is.
  QString trailingText() const;
  // Hints give way once the user's text scale makes the 14 px label larger than 18 px.
  static bool hintFits(double textScale) { return 14 * textScale <= 18 + 1e-9; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  MenuRowContent content_;
  QLabel* trailingLabel_ = nullptr;
};

// One of the five round buttons at the top of the menu; its label is its tooltip.
class MenuQuickAction : public QWidget {
  Q_OBJECT

 public:
  MenuQuickAction(IconPainter icon, QString label, std::function<void()> onPressed, bool selected,
                  QWidget* parent = nullptr);

  QString label() const { return label_; }
  bool selected() const { return selected_; }
  QSize sizeHint() const override { return {44, 44}; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  IconPainter icon_;
  QString label_;
  std::function<void()> onPressed_;
  bool selected_;
};

}  // namespace varnel::browser
