/*
 * Creates a hidden row widget for each node of a snapshot, then shows only the slice of listed
 * rows near the viewport. setSnapshot() builds the rows and measures one; present() picks the
 * listed ones for the current search and expansion, sizes the tree for all of them and has
 * placeRows() position the slice. Scrolling and resizing call placeRows() alone, which works from
 * what the last present() stored. Rows keep references into the snapshot, so its owner must leave
 * it in place until setSnapshot() has removed them.
 */
#include "varnel/devtools/dom_tree_view.h"

#include "varnel/devtools/dom_tree_row.h"
#include "varnel/devtools/panel_kit.h"
#include "varnel/devtools/swap_area.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace varnel::devtools {

namespace {

constexpr int kTreeMargin = 4;
// Rows laid out beyond each edge of the viewport, so a short scroll never shows a gap.
constexpr qsizetype kSpareRows = 8;

}  // namespace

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
  tree_->installEventFilter(this);
  doctype_ = kit::mutedLabel(QString(), 12.5, tree_);
  doctype_->setFont(kit::mono(this, 12.5));
  doctype_->setContentsMargins(30, 3, 12, 3);
  treeScroll_->setWidget(tree_);
  treeScroll_->viewport()->installEventFilter(this);
  connect(treeScroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeRows(); });
  body_->addKept(treeScroll_);
  column->addWidget(body_, 1);

  footnote_ = kit::mutedLabel(QString(), 11.5, this);
  footnote_->setObjectName(QStringLiteral("devtools-dom-footnote"));
  footnote_->setContentsMargins(10, 4, 10, 6);
  column->addWidget(footnote_);
}

void DomTreeView::setSnapshot(const DomSnapshot* snapshot) {
  // listed_ and placed_ hold bare pointers to the rows in ordered_, so both are emptied before
  // those rows are deleted.
  listed_.clear();
  placed_.clear();
  for (DomTreeRow* row : std::exchange(ordered_, {})) delete row;
  rows_.clear();
  rowOf_.clear();
  doctype_->setText(snapshot ? snapshot->doctype : QString());
  if (snapshot) addRows(snapshot->root, 0);
  // The root's row sets the height for the whole tree. With no snapshot the height is 0, and
  // placeRows() then skips its division and places nothing.
  rowHeight_ = ordered_.isEmpty() ? 0 : ordered_.front()->sizeHint().height();
}

void DomTreeView::addRows(const DomNode& node, int depth) {
  auto* row = new DomTreeRow(node, depth, actions_.onInspect, actions_.onToggle, tree_);
  row->hide();
  ordered_.append(row);
  rows_.insert(node.id, row);
  rowOf_.insert(&node, row);
  for (const DomNode& child : node.children) addRows(child, depth + 1);
}

bool DomTreeView::eventFilter(QObject* watched, QEvent* event) {
  // The rows sit outside a layout, so a new size means positioning them again by hand.
  if (event->type() == QEvent::Resize && (watched == tree_ || watched == treeScroll_->viewport()))
    placeRows();
  return QWidget::eventFilter(watched, event);
}

// Loading takes precedence over an error, and an error over the rows. A null snapshot without
// either ends at the same message as a search without hits.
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
  listed_.clear();
  for (const DomRow& row : rows) {
    // Nodes are looked up by address, so the snapshot presented must be the one given to
    // setSnapshot().
    if (DomTreeRow* widget = rowOf_.value(row.node)) listed_.append(widget);
  }
  expanded_ = state.expanded ? *state.expanded : none;
  searching_ = !state.query.isEmpty();
  selectedSelector_ = state.selectedSelector;
  doctype_->setVisible(!doctype_->text().isEmpty());
  const int doctypeHeight = doctype_->isHidden() ? 0 : doctype_->sizeHint().height();
  // The height counts listed rows that are not placed, so the scroll bar covers them too: 100 rows
  // of 20 with a doctype of 22 give 8 + 22 + 2000 = 2030.
  tree_->setMinimumHeight(2 * kTreeMargin + doctypeHeight + static_cast<int>(listed_.size()) * rowHeight_);
  placeRows();
  body_->showKept(treeScroll_);
}

// A search over a large page moves a screenful of rows, not every row of the snapshot.
void DomTreeView::placeRows() {
  int top = kTreeMargin;
  if (!doctype_->isHidden()) {
    doctype_->setGeometry(0, top, tree_->width(), doctype_->sizeHint().height());
    top += doctype_->height();
  }
  QList<DomTreeRow*> placed;
  if (rowHeight_ > 0) {
    const int viewTop = treeScroll_->verticalScrollBar()->value();
    const int viewBottom = viewTop + treeScroll_->viewport()->height();
    const qsizetype count = listed_.size();
    // With rows of 20, top at 4 and a viewport 300 high scrolled to 404, first is 400 / 20 - 8 =
    // 12 and last is 700 / 20 + 1 + 8 = 44, one past the final row placed. The extra 1 covers a
    // row cut by the lower edge, and the clamp keeps both within the list.
    const qsizetype first = std::clamp<qsizetype>((viewTop - top) / rowHeight_ - kSpareRows, 0, count);
    const qsizetype last = std::clamp<qsizetype>((viewBottom - top) / rowHeight_ + 1 + kSpareRows, 0, count);
    for (qsizetype at = first; at < last; ++at) {
      DomTreeRow* row = listed_[at];
      row->setExpansion(expanded_.contains(row->node().id), searching_);
      row->setHighlighted(!selectedSelector_.isEmpty() && row->node().selector == selectedSelector_);
      row->setGeometry(0, top + static_cast<int>(at) * rowHeight_, tree_->width(), rowHeight_);
      row->show();
      placed.append(row);
    }
  }
  // Only rows that left the slice are hidden; those in both slices stay visible throughout.
  for (DomTreeRow* row : std::as_const(placed_)) {
    if (!placed.contains(row)) row->hide();
  }
  placed_ = std::move(placed);
}

}  // namespace varnel::devtools
