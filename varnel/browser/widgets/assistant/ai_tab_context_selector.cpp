/*
 * Lays a dimmed overlay over its parent with a sheet at the bottom edge, where the user picks the
 * tabs that serve as AI context. The tab manager holds the selection, and no widget here keeps a
 * copy that outlives a redraw. A click calls the manager, the manager's listener brings the new
 * state to rebuild(), and rebuild() replaces the whole content with fresh rows and buttons.
 * place() then fits the sheet to that content, and does so again on each resize. Rows and marks
 * therefore take their selected state once, when they are constructed.
 */
#include "varnel/browser/widgets/assistant/ai_tab_context_selector.h"

#include "varnel/browser/widgets/assistant/assistant_look.h"
#include "varnel/browser/widgets/assistant/tab_context_rules.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel/browser/widgets/site_icon.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

// The sheet's background, with only its top corners rounded.
class SheetBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Window));
    QRectF box(rect());
    // The box runs past the widget's bottom by the corner radius, so the lower two curves fall
    // outside and are clipped, leaving a straight edge there.
    box.setBottom(box.bottom() + 28);
    painter.drawRoundedRect(box, 28, 28);
  }
};

// The round mark at the end of a row: a filled circle with a tick, or an empty ring. It has no
// setter, since a changed selection brings a new row with a new mark.
class SelectionMark : public QWidget {
 public:
  SelectionMark(bool selected, QWidget* parent) : QWidget(parent), selected_(selected) {
    setFixedSize(24, 24);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel of inset keeps the ring's 1.5-pixel pen, half of which lies outside the path, from
    // being cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (selected_) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(assistant_look::kAccent);
      painter.drawEllipse(box);
      painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      const QPointF c = box.center();
      // In the 24-pixel widget the centre is (12, 12), so the tick runs from (7, 12) down to
      // (10.5, 15.5) and up to (17, 8.5).
      painter.drawPolyline(
          QPolygonF{{c.x() - 5, c.y()}, {c.x() - 1.5, c.y() + 3.5}, {c.x() + 5, c.y() - 3.5}});
    } else {
      painter.setPen(QPen(page_kit::muted(this), 1.5));
      painter.drawEllipse(box);
    }
  }

 private:
  bool selected_;
};

// One tab as a clickable row. It paints from selected_ and not from the button's checked state,
// which Qt flips by itself on a click, so its look changes only when a rebuild replaces it.
class TabRow : public QAbstractButton {
 public:
  TabRow(const BrowserTab& tab, bool selected, bool isActive, services::FaviconSource* favicons,
         QWidget* parent)
      : QAbstractButton(parent), selected_(selected) {
    setObjectName(QStringLiteral("assistant-context-tab-") + tab.tabId);
    setCheckable(true);
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    const QString title = tab.title.isEmpty() ? QStringLiteral("New Tab") : tab.title;
    // Assistive tools hear the active tab's row as "Current tab" instead of its title; the other
    // rows go by their title.
    setAccessibleName(isActive ? QStringLiteral("Current tab") : title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    const bool dark = assistant_look::isDark(parent);
    if (tab.isPrivate) {
      auto* shield = page_kit::plainLabel(QStringLiteral("🛡"), 16, QFont::Normal, this);
      shield->setObjectName(QStringLiteral("assistant-context-private"));
      shield->setFixedSize(24, 24);
      shield->setAlignment(Qt::AlignCenter);
      row->addWidget(shield);
    } else {
      row->addWidget(new SiteIcon(favicons, tab.url, 24, dark, this));
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* titleLabel = page_kit::plainLabel(title, 13.5, QFont::Medium, this);
    titleLabel->setMinimumWidth(40);
    // The text is cut with the label's own font, so this has to follow the label's creation. The
    // limit is a fixed 220 pixels, whatever the width of the sheet.
    titleLabel->setText(titleLabel->fontMetrics().elidedText(title, Qt::ElideRight, 220));
    texts->addWidget(titleLabel);
    const QString subtitle = tabContextSubtitle(tab.url);
    QLabel* subtitleLabel = page_kit::plainLabel(subtitle, 11.5, QFont::Normal, this);
    subtitleLabel->setText(subtitleLabel->fontMetrics().elidedText(subtitle, Qt::ElideRight, 220));
    page_kit::setMuted(subtitleLabel);
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    row->addWidget(new SelectionMark(selected, this));
    // Presses on the icon, the texts or the mark must reach the row itself, or it would not be
    // clicked there. This comes last because it covers only the children that exist by now.
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  // The row is as large as its contents ask; the constructor sets the layout this relies on.
  QSize sizeHint() const override { return layout()->sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = selected_ ? assistant_look::kAccent : page_kit::outline(this);
    fill.setAlphaF(selected_ ? 0.1 : 0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
  }

 private:
  bool selected_;
};

QLabel* sectionTitle(const QString& text, QWidget* parent) {
  QLabel* label = page_kit::plainLabel(text, 11, QFont::DemiBold, parent);
  QFont font = label->font();
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  label->setFont(font);
  page_kit::setMuted(label);
  return label;
}

// Four tiles: the set of tabs the summary counts.
void paintGrid(QPainter& painter, const QRectF& box, const QColor& color) {
  // The painter belongs to the caller, so its pen, brush and hints are put back at the end.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, box.width() / 12));
  painter.setBrush(Qt::NoBrush);
  const double gap = box.width() / 8;
  // Two tiles and three gaps fill the width: for a box 18 wide the gap is 2.25 and a tile 5.625,
  // and 3 × 2.25 + 2 × 5.625 = 18.
  const double tile = (box.width() - 3 * gap) / 2;
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 2; ++column) {
      const QRectF cell(box.left() + gap + column * (tile + gap), box.top() + gap + row * (tile + gap), tile,
                        tile);
      painter.drawRoundedRect(cell, tile / 4, tile / 4);
    }
  }
  painter.restore();
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  return line;
}

}  // namespace

// The parent must not be null, as its rectangle gives the overlay its size. The sheet, scroll area
// and column are made once; only the content inside the column is replaced later.
AiTabContextSelector::AiTabContextSelector(TabManagerPtr tabs, services::FaviconSource* favicons,
                                           std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), tabs_(std::move(tabs)), favicons_(favicons), onClose_(std::move(onClose)) {
  setObjectName(QStringLiteral("assistant-context-overlay"));
  sheet_ = new SheetBox(this);
  sheet_->setObjectName(QStringLiteral("assistant-context-sheet"));
  auto* outer = new QVBoxLayout(sheet_);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(sheet_);
  scroll->setObjectName(QStringLiteral("assistant-context-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* holder = new QWidget(scroll);
  contentColumn_ = new QVBoxLayout(holder);
  contentColumn_->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(holder);
  // The scroll area fills what it holds; the sheet's own rounded top must show through.
  holder->setAutoFillBackground(false);
  outer->addWidget(scroll);
  // The callback uses this object and contentColumn_, so the column is set up first. The
  // subscription is the last member declared and so the first destroyed.
  subscription_ = tabs_->listen([this](const TabManagerState& state) { rebuild(state); });
  rebuild(tabs_->state());
  // The rebuild above placed the sheet against the widget's initial size. Taking the parent's size
  // leads to a resize event, at once or when the widget is shown, which places it again.
  setGeometry(parent->rect());
  raise();
}

void AiTabContextSelector::rebuild(const TabManagerState& state) {
  // A rebuild can start from a click on a button inside the old content, so that content must
  // outlive the running signal; deleteLater() leaves it until control returns to the event loop.
  if (content_) content_->deleteLater();
  content_ = new QWidget(contentColumn_->parentWidget());
  contentColumn_->addWidget(content_);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(16, 10, 16, 16);
  column->setSpacing(8);
  auto* handle = new QFrame(content_);
  handle->setFixedSize(38, 4);
  handle->setStyleSheet(QStringLiteral("background: palette(mid); border-radius: 2px;"));
  column->addWidget(handle, 0, Qt::AlignHCenter);

  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(page_kit::plainLabel(QStringLiteral("✦"), 18, QFont::Normal, content_));
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(page_kit::plainLabel(QStringLiteral("AI Context"), 17, QFont::DemiBold, content_));
  QLabel* sub = page_kit::plainLabel(QStringLiteral("Choose tabs to include"), 12, QFont::Normal, content_);
  page_kit::setMuted(sub);
  titles->addWidget(sub);
  titleRow->addLayout(titles, 1);
  auto* done = new TextButton(QStringLiteral("Done"), content_);
  done->setObjectName(QStringLiteral("assistant-context-done"));
  // The selector neither hides nor deletes itself; closing is left to the owner's callback, which
  // may be empty.
  connect(done, &QAbstractButton::clicked, this, [this] {
    if (onClose_) onClose_();
  });
  titleRow->addWidget(done);
  column->addLayout(titleRow);
  column->addWidget(divider(content_));

  const TabContextSummary summary = tabContextSummary(state);
  // Without tabs there is nothing to count or select, so the sheet ends after a hint. It still has
  // to be placed here, or it would keep the height of the content before it.
  if (summary.tabCount == 0) {
    column->addSpacing(16);
    column->addWidget(
        page_kit::plainLabel(QStringLiteral("No tabs available"), 15, QFont::DemiBold, content_), 0,
        Qt::AlignHCenter);
    QLabel* hint = page_kit::plainLabel(QStringLiteral("Open another tab to use it as AI context."), 12.5,
                                        QFont::Normal, content_);
    page_kit::setMuted(hint);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    place();
    return;
  }
  auto* summaryRow = new QHBoxLayout;
  summaryRow->setSpacing(10);
  auto* grid = new PaintedIcon(paintGrid, 18, std::nullopt, content_);
  grid->setObjectName(QStringLiteral("assistant-context-grid"));
  summaryRow->addWidget(grid);
  QLabel* status = page_kit::plainLabel(summary.status, 13, QFont::Medium, content_);
  status->setObjectName(QStringLiteral("assistant-context-status"));
  summaryRow->addWidget(status, 1);
  auto* all = new TextButton(summary.action, content_);
  all->setObjectName(QStringLiteral("assistant-context-all"));
  // The flag is captured together with the label it belongs to, so the button does what it says; a
  // new state brings a new button with both renewed.
  connect(all, &QAbstractButton::clicked, this, [this, clear = summary.allSelected] {
    if (clear) {
      tabs_->clearAllContextTabs();
    } else {
      tabs_->selectAllContextTabs();
    }
  });
  summaryRow->addWidget(all);
  column->addLayout(summaryRow);
  column->addWidget(divider(content_));

  const auto active = state.activeTab();
  if (active) {
    column->addWidget(sectionTitle(QStringLiteral("CURRENT TAB"), content_));
    auto* row =
        new TabRow(*active, state.contextSelectedTabIds.contains(active->tabId), true, favicons_, content_);
    // The click looks up the selection as it stands at that moment and passes the opposite: a tab
    // in the set is passed with false, one outside it with true.
    connect(row, &QAbstractButton::clicked, this, [this, id = active->tabId] {
      tabs_->toggleContextTab(id, !tabs_->state().contextSelectedTabIds.contains(id));
    });
    column->addWidget(row);
  }
  QList<BrowserTab> others;
  for (const BrowserTab& tab : state.tabs) {
    // The active tab already has its row above. With no active tab, every tab is listed here.
    if (!active || tab.tabId != active->tabId) others.append(tab);
  }
  if (!others.isEmpty()) {
    column->addSpacing(8);
    column->addWidget(sectionTitle(QStringLiteral("OPEN TABS"), content_));
    for (const BrowserTab& tab : others) {
      const bool selected = state.contextSelectedTabIds.contains(tab.tabId);
      auto* row = new TabRow(tab, selected, false, favicons_, content_);
      // Unlike the current tab's row, these pass the opposite of the state they were drawn with.
      connect(row, &QAbstractButton::clicked, this,
              [this, id = tab.tabId, selected] { tabs_->toggleContextTab(id, !selected); });
      column->addWidget(row);
    }
  }
  column->addSpacing(6);
  QLabel* footer = page_kit::plainLabel(summary.footer, 12, QFont::Normal, content_);
  footer->setObjectName(QStringLiteral("assistant-context-footer"));
  page_kit::setMuted(footer);
  column->addWidget(footer, 0, Qt::AlignHCenter);
  place();
}

// Keeps the sheet at the bottom, as tall as its content but no taller than the overlay. In an
// overlay 700 high, content of 300 gives a height of 304 and a top of 396; content of 900 gives
// 700 and a top of 0, and the scroll area takes up the rest.
void AiTabContextSelector::place() {
  if (!content_) return;
  const int wanted = content_->sizeHint().height() + 4;
  const int height = std::min(wanted, this->height());
  sheet_->setGeometry(0, this->height() - height, width(), height);
}

void AiTabContextSelector::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Black at 60 of 255, about a quarter opaque, leaves the panel visible underneath.
  painter.fillRect(rect(), QColor(0, 0, 0, 60));
}

// Presses that the sheet's bare parts ignore travel up to here as well, so they stop before the
// panel.
void AiTabContextSelector::mousePressEvent(QMouseEvent* event) {
  // The darkened area swallows the click: only "Done" closes the selector.
  event->accept();
}

void AiTabContextSelector::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Both the sheet's top and its height limit depend on the overlay's height, so they are worked
  // out anew.
  place();
}

}  // namespace varnel::browser
