/*
 * Shows recorded page loads as a table under a filter field, a load count and a notice. The
 * constructor builds the fixed toolbar and an area for the changing part; after that, new events
 * and filter edits both go through refresh(), which builds a whole new face and hands it to that
 * area. shownUrls_, note_ and notice_ describe the latest face, so refresh() has to set them
 * together with it.
 */
#include "varnel/devtools/network_panel.h"

#include "varnel/devtools/panel_kit.h"
#include "varnel/devtools/resource_names.h"
#include "varnel/devtools/swap_area.h"
#include "varnel_design/kit/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::devtools {

namespace {

// A row of the table: three columns sharing the width 3 : 1 : 1, over a thin bottom border.
class TableRow : public QWidget {
 public:
  explicit TableRow(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
  }

  // The cast holds because the constructor installs a QHBoxLayout; the row must keep that layout.
  void addColumn(QWidget* cell, int share) { static_cast<QHBoxLayout*>(layout())->addWidget(cell, share); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Fills the last pixel row only. The bottom margin of 6 keeps the cells clear of the line.
    painter.fillRect(QRect(0, height() - 1, width(), 1), kit::outline(this));
  }
};

QLabel* headerCell(const QString& text, QWidget* parent) {
  QLabel* cell = kit::mutedLabel(text, 11, parent);
  QFont font = cell->font();
  font.setBold(true);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  cell->setFont(font);
  return cell;
}

QWidget* urlCell(const QString& url, QWidget* parent) {
  auto* cell = new QWidget(parent);
  auto* column = new QVBoxLayout(cell);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(1);
  auto* name = new design::ElidedLabel(networkDisplayName(url), 1, cell);
  name->setObjectName(QStringLiteral("devtools-network-name"));
  name->setFont(kit::mono(parent, 12.5));
  column->addWidget(name);
  const QString host = urlHostOf(url).value_or(QString());
  // An address without a host gets the name line alone, so the cell leaves no blank second line.
  if (!host.isEmpty()) {
    auto* hostLabel = new design::ElidedLabel(host, 1, cell);
    hostLabel->setObjectName(QStringLiteral("devtools-network-host"));
    hostLabel->setFont(kit::mono(parent, 11));
    QPalette palette = hostLabel->palette();
    palette.setColor(QPalette::WindowText, kit::muted(parent));
    hostLabel->setPalette(palette);
    column->addWidget(hostLabel);
  }
  return cell;
}

QWidget* notice(QWidget* parent) {
  auto* band = new QWidget(parent);
  band->setObjectName(QStringLiteral("devtools-network-notice"));
  // A plain QWidget paints no background of its own; without this the Window colour set below
  // would not show.
  band->setAutoFillBackground(true);
  // The theme is read once, while the band is built. The colours stay as they are until refresh()
  // builds the next band.
  const bool dark = kit::isDark(parent);
  QPalette palette = band->palette();
  palette.setColor(QPalette::Window, dark ? QColor(0xFF3D2E0A) : QColor(0xFFFFF4D6));
  palette.setColor(QPalette::WindowText, dark ? QColor(0xFFFFE082) : QColor(0xFF7A4B00));
  band->setPalette(palette);
  auto* row = new QHBoxLayout(band);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(8);
  row->addWidget(kit::glyphIcon(DevToolsGlyph::info, 18, band, palette.color(QPalette::WindowText)), 0,
                 Qt::AlignTop);
  QLabel* text = kit::label(
      QStringLiteral(
          "Page loads only — detailed network events are not available from the current engine. No "
          "subresource requests, status codes, headers, timing or sizes are reported."),
      12, QFont::Normal, band);
  text->setWordWrap(true);
  row->addWidget(text, 1);
  return band;
}

}  // namespace

NetworkPanel::NetworkPanel(NetworkEvents events, QWidget* parent)
    : QWidget(parent), events_(std::move(events)) {
  setObjectName(QStringLiteral("devtools-network"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* toolbar = new QHBoxLayout();
  toolbar->setContentsMargins(10, 8, 12, 8);
  toolbar->setSpacing(10);
  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("devtools-network-filter"));
  filter_->setPlaceholderText(QStringLiteral("Filter URLs"));
  filter_->setMinimumHeight(36);
  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The text is kept in a member so that setEvents() can rebuild the table under the same
    // filter.
    filterText_ = text;
    refresh();
  });
  toolbar->addWidget(filter_, 1);
  count_ = kit::label(QString(), 12.5, QFont::Normal, this);
  count_->setObjectName(QStringLiteral("devtools-network-count"));
  count_->setFont(kit::mono(this, 12.5));
  toolbar->addWidget(count_);
  column->addLayout(toolbar);
  column->addWidget(kit::divider(Qt::Horizontal, this));
  body_ = new SwapArea(this);
  column->addWidget(body_, 1);
  // Comes last because refresh() writes to count_ and body_, which must both exist by then.
  refresh();
}

void NetworkPanel::setEvents(NetworkEvents events) {
  events_ = std::move(events);
  refresh();
}

// The notice is a child of the face built with it, so it is on show exactly when that face is the
// area's current one.
bool NetworkPanel::showsNotice() const { return notice_ && body_->current() == notice_->parentWidget(); }

void NetworkPanel::refresh() {
  // Counts the recorded loads, not the rows: with 12 loads and 3 matches it still reads 12.
  count_->setText(QString::number(events_.size()));
  shownUrls_.clear();
  // Cleared before the early return below, which builds no notice; the old pointer would otherwise
  // still name a widget of the previous face.
  notice_ = nullptr;
  if (events_.isEmpty()) {
    note_ = QStringLiteral("No page loads recorded yet.\nNavigate to a page to begin.");
    body_->showPassing(kit::message(DevToolsGlyph::travelExplore, note_, body_));
    return;
  }
  auto* face = new QWidget(body_);
  auto* column = new QVBoxLayout(face);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  notice_ = notice(face);
  column->addWidget(notice_);
  // Keeps the order of the events and any repeats, so a page loaded twice gets two rows.
  for (const NetworkEvent& event : events_) {
    if (networkUrlMatches(event.url, filterText_)) shownUrls_.append(event.url);
  }
  // Loads exist but none match: the notice stays on top and the note takes the place of the table.
  if (shownUrls_.isEmpty()) {
    note_ = QStringLiteral("No page loads match this filter.");
    column->addWidget(kit::centredNote(note_, face), 1);
    body_->showPassing(face);
    return;
  }
  note_.clear();
  auto* scroll = new QScrollArea(face);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // The table is resized to the width of the view, so long addresses are elided in their cells
  // instead of scrolling sideways.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* table = new QWidget(scroll);
  auto* rows = new QVBoxLayout(table);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  auto* header = new TableRow(table);
  // The header uses the same shares and margins as the rows below, which is what lines the columns
  // up. A change here has to be made in the row loop too.
  header->addColumn(headerCell(QStringLiteral("URL"), header), 3);
  header->addColumn(headerCell(QStringLiteral("Method"), header), 1);
  header->addColumn(headerCell(QStringLiteral("Status"), header), 1);
  rows->addWidget(header);
  for (const QString& url : shownUrls_) {
    auto* row = new TableRow(table);
    row->setObjectName(QStringLiteral("devtools-network-row"));
    row->addColumn(urlCell(url, row), 3);
    // Method and status are fixed texts, since a NetworkEvent carries nothing but the address.
    QLabel* method = kit::label(QStringLiteral("GET"), 12.5, QFont::Normal, row);
    method->setFont(kit::mono(row, 12.5));
    row->addColumn(method, 1);
    QLabel* status = kit::mutedLabel(QStringLiteral("not reported"), 11, row);
    status->setFont(kit::mono(row, 11));
    row->addColumn(status, 1);
    rows->addWidget(row);
  }
  // Takes up the spare height, so a few rows stay together at the top instead of spreading over
  // the whole view.
  rows->addStretch(1);
  scroll->setWidget(table);
  column->addWidget(scroll, 1);
  body_->showPassing(face);
}

}  // namespace varnel::devtools
