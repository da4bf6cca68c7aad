#pragma once

#include "foundation/json.h"
#include "varnel/devtools/element_details.h"

#include <QList>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace varnel::devtools {

class DevToolsTabButton;
class PropertyRow;
class SwapArea;

// The property area of the Elements panel: the strip of the five views and the view chosen, for the
// element the panel inspected. The panel owns the state; this shows it.
class ElementDetailsPane : public QWidget {
  Q_OBJECT

 public:
  static inline const QStringList kViews = {QStringLiteral("Styles"), QStringLiteral("Computed"),
                                            QStringLiteral("Layout"), QStringLiteral("Event listeners"),
                                            QStringLiteral("Accessibility")};

  struct Actions {
    std::function<void(int view)> onViewSelected;
    std::function<void(const QString& text)> onComputedFilter;
    std::function<void()> onAddStyle;
    std::function<void(const QString& text)> copyText;
  };

  struct State {
    bool inspecting = false;
    std::optional<QString> error;
    // None until an element was inspected; `detailsVersion` tells new details from the shown ones.
    const foundation::Json* details = nullptr;
    quint64 detailsVersion = 0;
    int view = 0;
    QString computedFilter;
  };

  explicit ElementDetailsPane(Actions actions, QWidget* parent = nullptr);

  void present(const State& state);

  QLineEdit* computedFilterField() const { return filter_; }
  DevToolsTabButton* viewTab(int view) const { return tabs_.value(view); }
  // The view shown, once built.
  QWidget* viewContent(int view) const;
  // The computed rows left by the filter.
  QList<PropertyRow*> shownComputedRows() const;

 private:
  void build(int view, const foundation::Json& details);
  void applyComputedFilter(const QString& filter);

  Actions actions_;
  QList<DevToolsTabButton*> tabs_;
  SwapArea* body_;
  QStackedWidget* views_;
  std::array<QScrollArea*, 5> scrolls_{};
  std::array<bool, 5> built_{};
  quint64 builtVersion_ = 0;
  QWidget* computedPage_;
  QLineEdit* filter_;
  QList<PropertyRow*> computedRows_;
  QWidget* noComputed_ = nullptr;
};

}  // namespace varnel::devtools
