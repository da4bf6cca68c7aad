/*
 * Lists the resources a page reports and shows the text of the picked one, both obtained by
 * running scripts through evaluateJs_. fetchList and loadFile start coroutines that write their
 * progress and answers into the state fields; presentList and presentViewer then redraw the
 * widgets from those fields, so state has to be set before they are called. Checks after each wait
 * drop answers that arrive once the panel is gone, and file answers that a newer pick has
 * overtaken. SwapArea switches between lasting widgets and short-lived notes or progress, while
 * arrange chooses a side-by-side or stacked layout by width.
 */
#include "varnel/devtools/sources_panel.h"

#include "foundation/async/spawn.h"
#include "varnel/devtools/page_scripts.h"
#include "varnel/devtools/panel_kit.h"
#include "varnel/devtools/resource_names.h"
#include "varnel/devtools/swap_area.h"
#include "varnel_design/kit/elided_label.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/shown_address.h"
#include "varnel_design/kit/text_scale.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace varnel::devtools {

namespace {

// Each item carries the whole address under this role: painting derives the symbol from it, a
// click loads it, and presentList compares it with the selection. The display role holds only the
// short name, which need not be unique.
constexpr int kUrlRole = Qt::UserRole;
constexpr int kHostRole = Qt::UserRole + 1;
constexpr int kRowHeight = 44;

DevToolsGlyph glyphFor(ResourceKind kind) {
  switch (kind) {
    case ResourceKind::script:
      return DevToolsGlyph::script;
    case ResourceKind::styleSheet:
      return DevToolsGlyph::styleSheet;
    case ResourceKind::image:
      return DevToolsGlyph::image;
    // Leaves the switch for the return below. Without a default label, compilers can warn when a
    // new kind is not handled here.
    case ResourceKind::document:
      break;
  }
  return DevToolsGlyph::document;
}

// A dense row: the resource's symbol, its short name and, under it in small type, its host. Painted,
// so that a page with thousands of resources costs no widget per row.
QFont nameFont(const QWidget* view) { return design::TextScale::font(view, 13); }
QFont hostFont(const QWidget* view) { return design::TextScale::font(view, 11); }

// Must be created with a QWidget as its parent: both methods cast parent() without a check and
// take fonts and colours from it.
class ResourceRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The two lines at the user's text size, and never lower than the dense row.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    const auto* view = static_cast<const QWidget*>(parent());
    // The sum mirrors paint: 1 is the gap between the two lines and the 8 added below is the 4
    // pixel inset at top and bottom. Font heights of 17 and 14 need 40, so the minimum of 44
    // applies; 24 and 20 need 53, and the row grows.
    const int lines = QFontMetrics(nameFont(view)).height() + 1 + QFontMetrics(hostFont(view)).height();
    return {200, std::max(kRowHeight, lines + 8)};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = static_cast<const QWidget*>(parent());
    // The painter is shared with the view's other drawing, so the font, pen and render hint set
    // here must be undone by the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect box = option.rect;
    // Selection is tested first, so a selected row under the mouse keeps its selection tint.
    if (option.state & QStyle::State_Selected) {
      painter->fillRect(box, kit::tint(kit::accent(view), kit::isDark(view) ? 0.20 : 0.10));
    } else if (option.state & QStyle::State_MouseOver) {
      painter->fillRect(box, kit::tint(view->palette().color(QPalette::WindowText), 0.04));
    }
    const QString url = index.data(kUrlRole).toString();
    const QColor ink = option.state & QStyle::State_Selected ? kit::accent(view)
                                                             : view->palette().color(QPalette::WindowText);
    paintDevToolsGlyph(*painter, glyphFor(sourceKindFor(url)),
                       QRectF(box.left() + 10, box.top() + 12, 18, 18), ink);
    // The symbol covers 10 to 28 from the left edge, so a start at 38 leaves a gap of 10 before
    // the text.
    const QRect textBox = box.adjusted(38, 4, -8, -4);
    const QFont name = nameFont(view);
    painter->setFont(name);
    painter->setPen(ink);
    const QFontMetrics nameMetrics(name);
    painter->drawText(
        QRect(textBox.left(), textBox.top(), textBox.width(), nameMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textBox.width()));
    const QFont small = hostFont(view);
    painter->setFont(small);
    painter->setPen(kit::muted(view));
    const QFontMetrics smallMetrics(small);
    painter->drawText(
        QRect(textBox.left(), textBox.top() + nameMetrics.height() + 1, textBox.width(),
              smallMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        smallMetrics.elidedText(index.data(kHostRole).toString(), Qt::ElideRight, textBox.width()));
    painter->restore();
  }
};

}  // namespace

SourcesPanel::SourcesPanel(EvaluateJs evaluateJs, QWidget* parent)
    : QWidget(parent), evaluateJs_(std::move(evaluateJs)) {
  setObjectName(QStringLiteral("devtools-sources"));
  split_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
  split_->setContentsMargins(0, 0, 0, 0);
  split_->setSpacing(0);

  listSide_ = new QWidget(this);
  auto* listColumn = new QVBoxLayout(listSide_);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->setSpacing(0);
  auto* header = new QHBoxLayout();
  header->setContentsMargins(12, 6, 6, 6);
  header->addWidget(kit::label(QStringLiteral("Loaded resources"), 13, QFont::Bold, listSide_), 1);
  refresh_ = kit::glyphButton(
      DevToolsGlyph::refresh, QStringLiteral("Refresh"), [this] { fetchList(); }, listSide_);
  refresh_->setObjectName(QStringLiteral("devtools-sources-refresh"));
  header->addWidget(refresh_);
  listColumn->addLayout(header);
  listBody_ = new SwapArea(listSide_);
  list_ = new QListWidget(listBody_);
  list_->setObjectName(QStringLiteral("devtools-sources-list"));
  list_->setFrameShape(QFrame::NoFrame);
  // Lets the view measure one row and reuse its size for the rest. This holds because sizeHint
  // ignores the index; a height that depended on the item would break it.
  list_->setUniformItemSizes(true);
  list_->setMouseTracking(true);
  list_->setItemDelegate(new ResourceRowDelegate(list_));
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Bound to clicks and not to selection changes, since presentList sets the selection itself and
  // must not start a load by doing so.
  connect(list_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { loadFile(item->data(kUrlRole).toString()); });
  listBody_->addKept(list_);
  listColumn->addWidget(listBody_, 1);
  split_->addWidget(listSide_);
  divider_ = kit::divider(Qt::Vertical, this);
  split_->addWidget(divider_);

  // Two areas are nested here. The outer one replaces the whole viewer before a pick and while
  // loading; the inner one replaces only the text, so the address strip stays visible above an
  // error or an empty-response note.
  viewerArea_ = new SwapArea(this);
  viewerFace_ = new QWidget(viewerArea_);
  auto* viewerColumn = new QVBoxLayout(viewerFace_);
  viewerColumn->setContentsMargins(0, 0, 0, 0);
  viewerColumn->setSpacing(0);
  urlStrip_ = new design::ElidedLabel(QString(), 1, viewerFace_);
  urlStrip_->setObjectName(QStringLiteral("devtools-source-url"));
  urlStrip_->setFont(kit::mono(this, 11.5));
  urlStrip_->setContentsMargins(12, 6, 12, 6);
  viewerColumn->addWidget(urlStrip_);
  viewerColumn->addWidget(kit::divider(Qt::Horizontal, viewerFace_));
  fileArea_ = new SwapArea(viewerFace_);
  text_ = new QPlainTextEdit(fileArea_);
  text_->setObjectName(QStringLiteral("devtools-source-text"));
  text_->setReadOnly(true);
  text_->setFrameShape(QFrame::NoFrame);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(kit::mono(this, 12.5));
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  fileArea_->addKept(text_);
  viewerColumn->addWidget(fileArea_, 1);
  viewerArea_->addKept(viewerFace_);
  split_->addWidget(viewerArea_, 1);

  arrange();
  presentList();
  presentViewer();
  // Has to come last: the coroutine runs up to its first wait within this call, and that part
  // already uses the button and the list area through presentList.
  fetchList();
}

void SourcesPanel::fetchList() {
  foundation::spawn(runFetchList(), QStringLiteral("Reading the page's resources"));
}

void SourcesPanel::loadFile(const QString& url) {
  foundation::spawn(runLoadFile(url), QStringLiteral("Reading a page resource"));
}

QCoro::Task<> SourcesPanel::runFetchList() {
  // The panel may be destroyed while the script runs. The guarded pointer lives in the coroutine's
  // frame and turns null then, so it must be tested before any member is touched.
  const QPointer<SourcesPanel> self(this);
  listLoading_ = true;
  listNote_.reset();
  presentList();
  const JsAnswer answer = co_await answerOf(evaluateJs_, page_scripts::resourceList());
  if (!self) co_return;
  listLoading_ = false;
  // A failure sets the note but leaves resources_ alone, so rows from an earlier answer stay in
  // use.
  if (isJsError(answer)) {
    listNote_ = *answer;
  } else {
    resources_ = resourceListFrom(decodeJsResult(answer));
    // The version goes up with every list received, even one equal to the last, which makes
    // presentList rebuild its rows.
    ++listVersion_;
    if (resources_.isEmpty()) listNote_ = QStringLiteral("No sources reported for this page.");
  }
  presentList();
}

// Takes the address by value so that the coroutine frame holds its own copy; a reference could
// outlive the caller's string during the wait.
QCoro::Task<> SourcesPanel::runLoadFile(QString url) {
  const QPointer<SourcesPanel> self(this);
  // Picking A takes number 1 and picking B takes 2. When A's answer arrives it finds 2 and returns
  // without touching the state, so the progress display stays up for B.
  const quint64 generation = ++fileGeneration_;
  selectedUrl_ = url;
  fileLoading_ = true;
  fileError_.reset();
  body_.clear();
  // Moves the selection to the new address, which matters when loadFile was not started by a click
  // on its row.
  presentList();
  presentViewer();
  const JsAnswer answer = co_await answerOf(evaluateJs_, page_scripts::loadSource(url));
  // A newer pick owns the viewer.
  if (!self || generation != fileGeneration_) co_return;
  fileLoading_ = false;
  if (isJsError(answer)) {
    fileError_ = *answer;
  } else {
    const foundation::Json decoded = decodeJsResult(answer);
    const foundation::Json& ok = jsMember(decoded, "ok");
    // Two kinds of failure end up in fileError_: the evaluation itself failing above, and here an
    // answer whose "ok" is anything but a boolean true.
    if (ok.is_boolean() && ok.get<bool>()) {
      body_ = jsText(jsMember(decoded, "body"));
    } else {
      fileError_ = unreadableSourceText(decoded);
    }
  }
  presentViewer();
}

void SourcesPanel::presentList() {
  refresh_->setEnabled(!listLoading_);
  if (listLoading_) {
    listNoteShown_.clear();
    listBody_->showPassing(kit::progress(listBody_));
    return;
  }
  // This method also runs for each pick, so rows are rebuilt only for a new list. Otherwise a
  // click would discard the items and lose the scroll position.
  if (shownListVersion_ != listVersion_) {
    shownListVersion_ = listVersion_;
    list_->clear();
    for (const QString& url : resources_) {
      // Giving the list as parent also appends the item, so no addItem call follows.
      auto* item = new QListWidgetItem(sourceShortName(url), list_);
      item->setData(kUrlRole, url);
      item->setData(kHostRole, urlHostOf(url).value_or(QString()));
      // The row elides its name and host to the list's width; the whole address is one hover away.
      item->setToolTip(design::readableAddressIn(url, QToolTip::font()));
    }
  }
  // Runs after a rebuild as well, because fresh items start unselected. Matching by address
  // carries the selection over to the new rows.
  for (int row = 0; row < list_->count(); ++row) {
    QListWidgetItem* item = list_->item(row);
    item->setSelected(selectedUrl_ && item->data(kUrlRole).toString() == *selectedUrl_);
  }
  // A note takes the list's place only when there are no rows to show. After a failed refresh the
  // earlier rows remain on screen although listNote_ is set.
  if (!listNote_ || !resources_.isEmpty()) {
    listNoteShown_.clear();
    listBody_->showKept(list_);
    return;
  }
  listNoteShown_ = *listNote_;
  listBody_->showPassing(kit::centredNote(listNoteShown_, listBody_));
}

// Tests the states in order of precedence: nothing picked, loading, failed or empty, then text.
// Each earlier case returns, so the later ones can rely on a selected address and a finished load.
void SourcesPanel::presentViewer() {
  if (!selectedUrl_) {
    viewerNote_ = QStringLiteral("Select a resource to view its source.");
    viewerArea_->showPassing(kit::centredNote(viewerNote_, viewerArea_));
    return;
  }
  if (fileLoading_) {
    viewerNote_.clear();
    viewerArea_->showPassing(kit::progress(viewerArea_));
    return;
  }
  urlStrip_->setText(*selectedUrl_);
  viewerArea_->showKept(viewerFace_);
  if (fileError_ || body_.isEmpty()) {
    viewerNote_ = fileError_ ? *fileError_ : QStringLiteral("(empty response)");
    // Clears the hidden editor too, so that it does not hold on to the text of the file shown
    // before.
    text_->clear();
    fileArea_->showPassing(kit::centredNote(viewerNote_, fileArea_));
    return;
  }
  viewerNote_.clear();
  text_->setPlainText(body_);
  fileArea_->showKept(text_);
}

void SourcesPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

void SourcesPanel::arrange() {
  const bool wide = width() >= kWideFrom;
  split_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // A fixed width or height sets both minimum and maximum, so the limits of the previous direction
  // are lifted first. Otherwise a list fixed at 220 wide would keep that width after switching to
  // the stacked layout.
  listSide_->setMinimumSize(0, 0);
  listSide_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  divider_->setMinimumSize(0, 0);
  divider_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  // At a width of 640 the list takes 220 and the divider 1, leaving 419 for the viewer. At 639 the
  // list sits on top with a height of 160.
  if (wide) {
    listSide_->setFixedWidth(kListWidth);
    divider_->setFrameShape(QFrame::VLine);
    divider_->setFixedWidth(1);
  } else {
    listSide_->setFixedHeight(kListHeight);
    divider_->setFrameShape(QFrame::HLine);
    divider_->setFixedHeight(1);
  }
}

}  // namespace varnel::devtools
