/*
 * Lists an answer's links or sources as clickable rows in a bottom sheet and hands the chosen one
 * back to an awaiting caller. The widget only reports a row's index or a wish to close; the static
 * show function wraps it in a sheet, remembers the choice and dismisses the sheet. The result is
 * delivered when the sheet has closed, not at the click. The index refers to the list the rows
 * were built from, so both must keep the same order.
 */
#include "varnel/browser/widgets/assistant/resource_sheet.h"

#include "foundation/async/completion.h"
#include "varnel/browser/widgets/assistant/answer_resources.h"
#include "varnel/browser/widgets/assistant/assistant_look.h"
#include "varnel/browser/widgets/assistant/source_favicon.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/icons/browser_icon.h"
#include "varnel_design/icons/browser_icon_button.h"
#include "varnel_design/kit/sheet_overlay.h"
#include "varnel_design/kit/text_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

// Draws a row's number centred on a disc in a faint tint of the accent colour, with the digits in
// the full colour.
class NumberBadge : public QWidget {
 public:
  NumberBadge(int number, QWidget* parent) : QWidget(parent), number_(number) { setFixedSize(20, 20); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = assistant_look::kAccent;
    fill.setAlphaF(0.14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()));
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(assistant_look::kAccent);
    painter.drawText(rect(), Qt::AlignCenter, QString::number(number_));
  }

 private:
  int number_;
};

// One entry as a single button: its labels and icons are children that ignore the mouse, so a
// click anywhere on the row counts as a click on the row.
class ResourceRow : public QAbstractButton {
 public:
  ResourceRow(const AISource& source, int index, bool sources, bool isPrivate,
              services::FaviconSource* favicons, QWidget* parent)
      : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    const QString domain = sourceDisplayDomain(source);
    // An entry without a title goes by its domain, for the accessible name as well.
    const QString title = source.title.isEmpty() ? domain : source.title;
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(0);
    if (sources) {
      // The index counts from zero and the badge from one. Links get no number.
      row->addWidget(new NumberBadge(index + 1, this));
      row->addSpacing(10);
    }
    row->addWidget(new SourceFavicon(favicons, source.url, domain, isPrivate, this));
    row->addSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* titleLabel = page_kit::plainLabel(title, 14, QFont::DemiBold, this);
    titleLabel->setWordWrap(true);
    // Limits a long title to two lines plus 2 px of slack: with a line spacing of 18 that is 38
    // px. What wraps beyond it is cut off.
    titleLabel->setMaximumHeight(titleLabel->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(titleLabel);
    if (!domain.isEmpty()) {
      QLabel* domainLabel = page_kit::plainLabel(domain, 11, QFont::Normal, this);
      page_kit::setMuted(domainLabel);
      texts->addWidget(domainLabel);
    }
    row->addLayout(texts, 1);
    row->addSpacing(6);
    row->addWidget(new design::BrowserIcon(design::BrowserSymbol::link, 14, page_kit::muted(this), this));
    // Runs last so that it covers the badge, the icons and both labels.
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  // Taken from the layout, so a row grows with its title and domain.
  QSize sizeHint() const override { return layout()->sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Away from the pointer a row has no background of its own, and the sheet shows through.
    if (!underMouse()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor hover = page_kit::outline(this);
    hover.setAlphaF(0.25);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hover);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
  }
};

}  // namespace

// Builds the fixed header and, below it, the scrolling list. It only emits signals and closes
// nothing itself, so whoever creates it has to connect both of them.
ResourceSheet::ResourceSheet(const QString& label, const QList<AISource>& items, bool sources, bool isPrivate,
                             services::FaviconSource* favicons, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("answer-") + label.toLower() + QStringLiteral("-sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 8, 20, 12);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(page_kit::plainLabel(label, 22, QFont::Bold, this));
  QLabel* subtitle = page_kit::plainLabel(
      sources ? QStringLiteral("References for this answer") : QStringLiteral("Pages linked in this answer"),
      12, QFont::Normal, this);
  page_kit::setMuted(subtitle);
  titles->addWidget(subtitle);
  header->addLayout(titles, 1);
  auto* close = new design::BrowserIconButton(
      design::BrowserSymbol::close, QStringLiteral("Close ") + label, [this] { emit closeRequested(); },
      false, 40, this);
  close->setObjectName(QStringLiteral("answer-sheet-close"));
  header->addWidget(close, 0, Qt::AlignTop);
  column->addLayout(header);
  column->addSpacing(8);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  column->addWidget(divider);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the list follow the width of the viewport, so the rows fill it and long titles wrap.
  scroll->setWidgetResizable(true);
  auto* list = new QWidget(scroll);
  list->setObjectName(QStringLiteral("answer-") + label.toLower() + QStringLiteral("-list"));
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 6, 0, 0);
  rows->setSpacing(3);
  for (int i = 0; i < items.size(); ++i) {
    auto* row = new ResourceRow(items.at(i), i, sources, isPrivate, favicons, list);
    // The index is captured by value, so each row keeps its own; a reference to the loop variable
    // would dangle after the loop.
    connect(row, &QAbstractButton::clicked, this, [this, i] { emit chosen(i); });
    rows->addWidget(row);
  }
  // With few entries the spare height collects below the rows and does not stretch them.
  rows->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
}

// The label and the list are taken by value because a coroutine outlives the call that started it.
// The window is used only before the wait, so it has to be valid when the call is made but is not
// read after that.
QCoro::Task<std::optional<AISource>> ResourceSheet::show(QWidget* window, QString label,
                                                         QList<AISource> items, bool sources, bool isPrivate,
                                                         services::FaviconSource* favicons) {
  auto* content = new ResourceSheet(label, items, sources, isPrivate, favicons);
  // The height follows from the number of entries, the text scale and the window's height.
  const double height = resourceSheetHeight(static_cast<int>(items.size()),
                                            design::TextScale::factorFor(window), window->height());
  // The sheet adds its handle above the content.
  const double fraction = std::clamp((height + 24) / std::max(1, window->height()), 0.1, 0.9);
  QPointer<design::BottomSheet> sheet = new design::BottomSheet(window, content, fraction, 640);
  // The handlers below hold copies of this, and completing one of them is what wakes the wait at
  // the end.
  foundation::async::Completion<std::optional<AISource>> result;
  // Shared between the two handlers: a row click fills it and the closed handler reads it. It
  // stays empty when the sheet is closed in another way, which is how the caller gets none.
  const auto choice = std::make_shared<std::optional<AISource>>();
  connect(content, &ResourceSheet::chosen, sheet, [choice, items, sheet](int index) {
    *choice = items.at(index);
    // The choice is stored before the sheet is dismissed, since the closed handler reads it. The
    // pointer is a guarded one, so a sheet that is already gone is skipped.
    if (sheet) sheet->dismiss();
  });
  connect(content, &ResourceSheet::closeRequested, sheet, [sheet] {
    if (sheet) sheet->dismiss();
  });
  connect(sheet, &design::SheetOverlay::closed, sheet, [result, choice, sheet] {
    // Row click, close button and other ways of closing meet here, so the result is given in one
    // place; the sheet is then deleted once control is back in the event loop.
    result.complete(*choice);
    if (sheet) sheet->deleteLater();
  });
  // Covers a sheet that is destroyed without having closed first; otherwise the caller would wait
  // for ever.
  connect(sheet, &QObject::destroyed, [result] { result.complete(std::nullopt); });
  sheet->open();
  co_return co_await result.wait();
}

}  // namespace varnel::browser
