#include "varnel/devtools/dom_tree_view.h"

#include "varnel/devtools/dom_tree_row.h"
#include "varnel/devtools/panel_kit.h"
#include "varnel/devtools/swap_area.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

namespace varnel::devtools {

DomTreeView::DomTreeView(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("devtools-dom-search"));
  search_->setPlaceholderText(QStringLiteral("Search DOM"));
  search_->setClearButtonEnabled(true);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { actions_.onSearch(text); });
  auto* searchRow = new QVBoxLayout();
  searchRow->setContentsMargins(10, 8, 10, 6);
  searchRow->addWidget(search_);
  column->addLayout(searchRow);

  body_ = new SwapArea(this);
  treeScroll_ = new QScrollArea(body_);
  treeScroll_->setObjectName(QStringLiteral("devtools-dom-tree"));
  treeScroll_->setFrameShape(QFrame::NoFrame);
  treeScroll_->setWidgetResizable(true);
  tree_ = new QWidget(treeScroll_);
  tree_->setMinimumWidth(kMinimumTreeWidth);
  treeLayout_ = new QVBoxLayout(tree_);
  treeLayout_->setContentsMargins(0, 4, 0, 4);
  treeLayout_->setSpacing(0);
  doctype_ = kit::mutedLabel(QString(), 12.5, tree_);
  doctype_->setFont(kit::mono(this, 12.5));
  doctype_->setContentsMargins(30, 3, 12, 3);
  treeLayout_->addWidget(doctype_);
  treeLayout_->addStretch(1);
  treeScroll_->setWidget(tree_);
  body_->addKept(treeScroll_);
  column->addWidget(body_, 1);

  footnote_ = kit::mutedLabel(QString(), 11.5, this);
  footnote_->setObjectName(QStringLiteral("devtools-dom-footnote"));
  footnote_->setContentsMargins(10, 4, 10, 6);
  column->addWidget(footnote_);
}

void DomTreeView::setSnapshot(const DomSnapshot* snapshot) {
  for (DomTreeRow* row : std::exchange(ordered_, {})) delete row;
  rows_.clear();
  doctype_->setText(snapshot ? snapshot->doctype : QString());
  if (snapshot) addRows(snapshot->root, 0);
}

void DomTreeView::addRows(const DomNode& node, int depth) {
  auto* row = new DomTreeRow(node, depth, actions_.onInspect, actions_.onToggle, tree_);
  row->hide();
  // Rows go before the closing stretch, in document order.
  treeLayout_->insertWidget(treeLayout_->count() - 1, row);
  ordered_.append(row);
  rows_.insert(node.id, row);
  for (const DomNode& child : node.children) addRows(child, depth + 1);
}

void DomTreeView::present(const State& state) {
  footnote_->setText(state.snapshot && state.snapshot->truncated
                         ? QStringLiteral("Partial document · 350 nodes / 8 levels · form values omitted")
                         : QStringLiteral("Document structure · form values omitted"));
  if (state.loading) {
    body_->showPassing(kit::progress(body_));
    return;
  }
  if (state.error) {
    body_->showPassing(kit::message(DevToolsGlyph::globe, *state.error, body_));
    return;
  }
  const QSet<QString> none;
  const QList<DomRow> rows =
      state.snapshot
          ? visibleDomRows(state.snapshot->root, state.expanded ? *state.expanded : none, state.query)
          : QList<DomRow>();
  if (rows.isEmpty()) {
    body_->showPassing(
        kit::message(DevToolsGlyph::searchOff, QStringLiteral("No matching elements."), body_));
    return;
  }
  QSet<const DomNode*> shown;
  for (const DomRow& row : rows) shown.insert(row.node);
  doctype_->setVisible(!doctype_->text().isEmpty());
  for (DomTreeRow* row : ordered_) {
    const bool visible = shown.contains(&row->node());
    row->setVisible(visible);
    if (!visible) continue;
    row->setExpansion(state.expanded && state.expanded->contains(row->node().id), !state.query.isEmpty());
    row->setHighlighted(!state.selectedSelector.isEmpty() && row->node().selector == state.selectedSelector);
  }
  body_->showKept(treeScroll_);
}

QList<DomTreeRow*> DomTreeView::shownRows() const {
  QList<DomTreeRow*> shown;
  for (DomTreeRow* row : ordered_) {
    if (!row->isHidden()) shown.append(row);
  }
  return shown;
}

}  // namespace varnel::devtools
