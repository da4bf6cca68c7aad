/*
 * Draws the workspace's file list and turns clicks into requests to the notifier. State comes in
 * through setState, which feeds the model and swaps the list for a notice when there are no files.
 * The delegate reads what it paints from the model's roles. A click goes through activateRow,
 * which opens a file or toggles a directory; the results of those requests are not handled here
 * but have to arrive as a new state.
 */
#include "varnel/workspace/file_explorer.h"

#include "foundation/async/spawn.h"
#include "varnel/devtools/panel_kit.h"
#include "varnel/workspace/explorer_model.h"
#include "varnel/workspace/workspace_glyphs.h"
#include "varnel/workspace/workspace_notifier.h"
#include "varnel/workspace/workspace_rules.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/text_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>

namespace varnel::workspace {

namespace {

constexpr int kArrow = 16;
constexpr int kIcon = 16;

QFont nameFont(const QWidget* view, bool current) {
  return design::TextScale::font(view, 13, current ? QFont::Bold : QFont::Normal);
}

// Paints a row: indentation, the arrow of a directory, the type icon and the name on one line.
class ExplorerRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The dense row, or the name's line at the user's text size with room around it.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // Measured with the regular font and without looking at the index, since the list assumes
    // uniform row sizes. A line height of 17 gives 27, so the row stays at 28; a height of 24
    // gives 34.
    const int line = QFontMetrics(nameFont(option.widget, false)).height();
    return {option.rect.width(), std::max(FileExplorer::kRowHeight, line + 10)};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const QWidget*>(option.widget);
    const QString path = index.data(ExplorerModel::PathRole).toString();
    const bool directory = index.data(ExplorerModel::DirectoryRole).toBool();
    const bool current = index.data(ExplorerModel::CurrentRole).toBool();
    // The painter is shared with the other rows, so the font, pen and render hint set here are
    // undone by the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    // The current file's tint takes precedence over the hover tint.
    if (current) {
      painter->fillRect(row, devtools::kit::tint(devtools::kit::accent(view), 0.14));
    } else if (option.state & QStyle::State_MouseOver) {
      painter->fillRect(row, devtools::kit::tint(option.palette.color(QPalette::WindowText), 0.05));
    }
    double x = row.left() + explorerIndent(path);
    const double top = row.top() + (row.height() - kArrow) / 2.0;
    const QColor ink = option.palette.color(QPalette::WindowText);
    if (directory) {
      const bool expanded = index.data(ExplorerModel::ExpandedRole).toBool();
      paintWorkspaceGlyph(*painter, expanded ? WorkspaceGlyph::arrowDown : WorkspaceGlyph::arrowRight,
                          QRectF(x, top, kArrow, kArrow), devtools::kit::muted(view));
    }
    // Advances for files too, although they have no arrow, so that icons and names line up with
    // those of directories. With the row starting at 0 and no indent, the arrow takes 0 to 16, the
    // icon 18 to 34, and the name starts at 40.
    x += kArrow + 2;
    const QColor iconColour = directory ? QColor(0x42, 0x85, 0xf4) : devtools::kit::muted(view);
    paintWorkspaceIcon(*painter, workspaceIcon({path, directory}), QRectF(x, top, kIcon, kIcon), iconColour);
    x += kIcon + 6;
    const QFont font = nameFont(view, current);
    painter->setFont(font);
    painter->setPen(ink);
    // QRect::right() is left plus width minus 1, so a row 240 wide with its name at 40 leaves 239
    // - 40 - 4 = 195 for the text. Deep indentation in a narrow explorer would make this negative,
    // hence the lower bound of 0.
    const QRectF textBox(x, row.top(), std::max(0.0, row.right() - x - 4), row.height());
    // Elided with the same font it is drawn in: the bold name of the current file is usually wider
    // and needs cutting sooner.
    const QString name = QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                       static_cast<int>(textBox.width()));
    painter->drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    painter->restore();
  }
};

}  // namespace

FileExplorer::FileExplorer(std::shared_ptr<WorkspaceNotifier> notifier, QWidget* parent)
    : QWidget(parent), notifier_(std::move(notifier)), model_(new ExplorerModel(this)) {
  setObjectName(QStringLiteral("workspace-explorer"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout();
  header->setContentsMargins(12, 4, 4, 4);
  QLabel* title = devtools::kit::mutedLabel(QStringLiteral("EXPLORER"), 11, this);
  title->setFont(devtools::kit::mono(this, 11, QFont::DemiBold));
  header->addWidget(title);
  header->addStretch(1);
  auto* reload = devtools::kit::glyphButton(
      devtools::DevToolsGlyph::refresh, QStringLiteral("Refresh"), [this] { refresh(); }, this, 26, 16);
  reload->setObjectName(QStringLiteral("workspace-explorer-refresh"));
  header->addWidget(reload);
  column->addLayout(header);

  auto* bodyHost = new QWidget(this);
  body_ = new QStackedLayout(bodyHost);
  empty_ = devtools::kit::mutedLabel(QStringLiteral("No files found"), 13, bodyHost);
  empty_->setAlignment(Qt::AlignCenter);
  body_->addWidget(empty_);
  list_ = new QListView(bodyHost);
  list_->setObjectName(QStringLiteral("workspace-explorer-list"));
  list_->setModel(model_);
  list_->setItemDelegate(new ExplorerRowDelegate(list_));
  list_->setFrameShape(QFrame::NoFrame);
  // Lets the view use one size hint for all rows, so the delegate's height must not vary from row
  // to row.
  list_->setUniformItemSizes(true);
  list_->setMouseTracking(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The highlighted row comes from the model's CurrentRole, not from the view's selection, so it
  // follows the state rather than the last click.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->viewport()->setAutoFillBackground(false);
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { activateRow(index.row()); });
  body_->addWidget(list_);
  column->addWidget(bodyHost, 1);
}

void FileExplorer::setState(const WorkspaceState& state) {
  model_->setFiles(state.files);
  model_->setCurrentPath(state.currentFilePath);
  // The cast gives both branches a common type; QLabel* and QListView* have none of their own.
  body_->setCurrentWidget(state.files.isEmpty() ? static_cast<QWidget*>(empty_) : list_);
}

void FileExplorer::activateRow(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  // A copy, because entry() returns a reference into the model's list, which a state change set
  // off by the calls below could replace.
  const WorkspaceFile entry = model_->entry(row);
  if (!entry.isDirectory) {
    foundation::spawn(notifier_->openFile(entry.path), QStringLiteral("Opening a workspace file"));
    return;
  }
  // Only expanding asks for a listing. The mark is set before the request is made, and nothing
  // here takes it back if the listing fails.
  if (model_->toggleExpanded(entry.path)) {
    foundation::spawn(notifier_->loadFiles(entry.path), QStringLiteral("Listing a workspace folder"));
  }
}

void FileExplorer::refresh() {
  // Without a connection there is no working directory to list, so the button does nothing.
  if (const auto& connection = notifier_->state().connection) {
    foundation::spawn(notifier_->loadFiles(connection->cwd), QStringLiteral("Listing the workspace"));
  }
}

}  // namespace varnel::workspace
