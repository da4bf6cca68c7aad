/*
 * Shows one inspected element in five stacked views and builds a view the first time it is needed.
 * A tab press or filter edit only calls back to the owner; the display changes when the owner
 * calls present() with the new state. present() shows a progress or message widget while there are
 * no details to show. Otherwise it marks views built from older details as stale, builds the
 * chosen one if needed, filters the computed rows and switches the stack.
 */
#include "varnel/devtools/element_details_pane.h"

#include "varnel/devtools/devtools_tab_strip.h"
#include "varnel/devtools/js_result.h"
#include "varnel/devtools/panel_kit.h"
#include "varnel/devtools/property_row.h"
#include "varnel/devtools/property_views.h"
#include "varnel/devtools/swap_area.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace varnel::devtools {

namespace {

constexpr int kComputedView = 1;

QScrollArea* viewScroll(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return scroll;
}

}  // namespace

ElementDetailsPane::ElementDetailsPane(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("devtools-properties"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* strip = new QScrollArea(this);
  strip->setFrameShape(QFrame::NoFrame);
  strip->setWidgetResizable(true);
  kit::scrollSideways(strip, 38);
  auto* stripRow = new QWidget(strip);
  auto* tabsRow = new QHBoxLayout(stripRow);
  tabsRow->setContentsMargins(6, 0, 6, 0);
  tabsRow->setSpacing(0);
  for (int view = 0; view < kViews.size(); ++view) {
    auto* tab = new DevToolsTabButton(view, kViews[view], std::nullopt, stripRow);
    tab->setObjectName(QStringLiteral("devtools-property-view-%1").arg(view));
    tab->setSelectedLook(2, QFont::Bold);
    connect(tab, &QAbstractButton::clicked, this, [this, view] { actions_.onViewSelected(view); });
    tabsRow->addWidget(tab);
    tabs_.append(tab);
  }
  tabsRow->addStretch(1);
  strip->setWidget(stripRow);
  column->addWidget(strip);
  column->addWidget(kit::divider(Qt::Horizontal, this));

  body_ = new SwapArea(this);
  views_ = new QStackedWidget(body_);
  // The view number indexes kViews, scrolls_, built_ and the stack's pages alike, so pages are
  // added in the order of kViews. A sixth view would need longer arrays and its own case in
  // build().
  for (int view = 0; view < kViews.size(); ++view) {
    scrolls_[view] = viewScroll(views_);
    if (view != kComputedView) {
      views_->addWidget(scrolls_[view]);
      continue;
    }
    computedPage_ = new QWidget(views_);
    auto* page = new QVBoxLayout(computedPage_);
    page->setContentsMargins(0, 8, 0, 0);
    page->setSpacing(4);
    // The field sits beside the scroll area, not in the content build() replaces, so its text
    // stays when another element is inspected.
    filter_ = new QLineEdit(computedPage_);
    filter_->setObjectName(QStringLiteral("devtools-computed-filter"));
    filter_->setPlaceholderText(QStringLiteral("Filter computed properties"));
    connect(filter_, &QLineEdit::textChanged, this,
            [this](const QString& text) { actions_.onComputedFilter(text); });
    auto* field = new QHBoxLayout();
    field->setContentsMargins(10, 0, 10, 0);
    field->addWidget(filter_);
    page->addLayout(field);
    scrolls_[view]->setParent(computedPage_);
    page->addWidget(scrolls_[view], 1);
    views_->addWidget(computedPage_);
  }
  body_->addKept(views_);
  column->addWidget(body_, 1);
}

// The checks run in order of precedence: a running inspection hides an error, and either one hides
// the details.
void ElementDetailsPane::present(const State& state) {
  for (DevToolsTabButton* tab : tabs_) tab->setSelected(tab->number() == state.view);
  if (state.inspecting) {
    body_->showPassing(kit::progress(body_));
    return;
  }
  if (state.error) {
    body_->showPassing(kit::message(DevToolsGlyph::searchOff, *state.error, body_));
    return;
  }
  if (!state.details) {
    body_->showPassing(kit::message(DevToolsGlyph::pointer,
                                    QStringLiteral("Select an element to inspect its properties."), body_));
    return;
  }
  if (state.detailsVersion != builtVersion_) {
    // Clearing the flags is enough: old contents stay in their scroll areas until build() replaces
    // them, so a view that is not chosen is not rebuilt.
    builtVersion_ = state.detailsVersion;
    built_.fill(false);
  }
  // A number outside the views goes to the nearest one: -1 gives 0 and 9 gives 4.
  const int view = std::clamp(state.view, 0, static_cast<int>(kViews.size()) - 1);
  if (!built_[view]) build(view, *state.details);
  // build() leaves new rows unfiltered, so this has to follow it; a changed filter gets here
  // without a rebuild.
  if (view == kComputedView) applyComputedFilter(state.computedFilter);
  views_->setCurrentIndex(view);
  body_->showKept(views_);
}

void ElementDetailsPane::build(int view, const foundation::Json& details) {
  built_[view] = true;
  QScrollArea* scroll = scrolls_[view];
  QWidget* content = nullptr;
  switch (view) {
    case 0:
      content = property_views::styles(details, actions_.onAddStyle, actions_.copyText, scroll);
      break;
    case kComputedView: {
      content = new QWidget(scroll);
      content->setObjectName(QStringLiteral("devtools-computed"));
      auto* column = new QVBoxLayout(content);
      column->setContentsMargins(0, 4, 0, 12);
      column->setSpacing(2);
      // These pointers refer to the previous rows, which setWidget() below deletes, so they must
      // be gone from the list by then.
      computedRows_.clear();
      for (const auto& [name, value] : propertyRows(jsMember(details, "computed"))) {
        auto* row = new PropertyRow(name, value, actions_.copyText, content);
        computedRows_.append(row);
        column->addWidget(row);
      }
      noComputed_ = inspectorNote(QStringLiteral("No matching properties."), content);
      column->addWidget(noComputed_);
      column->addStretch(1);
      break;
    }
    case 2:
      content = property_views::layout(details, actions_.copyText, scroll);
      break;
    case 3:
      content = property_views::events(details, scroll);
      break;
    default:
      content = property_views::accessibility(details, actions_.copyText, scroll);
      break;
  }
  // Replacing the scroll area's widget deletes the views of the element shown before.
  scroll->setWidget(content);
}

// Expects the filter already lower-cased, as propertyMatches() does. Rows are hidden rather than
// removed, so an empty filter brings them all back. The note appears when no row is left, which
// includes an element without computed properties.
void ElementDetailsPane::applyComputedFilter(const QString& filter) {
  bool any = false;
  for (PropertyRow* row : computedRows_) {
    const bool shown = propertyMatches(row->name(), row->value(), filter);
    row->setVisible(shown);
    any = any || shown;
  }
  if (noComputed_) noComputed_->setVisible(!any);
}

// Null for a number out of range, and for a view not built yet, whose scroll area has no widget.
QWidget* ElementDetailsPane::viewContent(int view) const {
  return view >= 0 && view < static_cast<int>(scrolls_.size()) ? scrolls_[view]->widget() : nullptr;
}

QList<PropertyRow*> ElementDetailsPane::shownComputedRows() const {
  QList<PropertyRow*> shown;
  for (PropertyRow* row : computedRows_) {
    // isHidden() reads the row's own flag, so a row the filter kept counts even while its page is
    // off screen.
    if (!row->isHidden()) shown.append(row);
  }
  return shown;
}

}  // namespace varnel::devtools
