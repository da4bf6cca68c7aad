/*
 * Reads the page's navigation timing through a fixed script and shows it as bars, with the load
 * time and heap below. Each fetch first shows a progress ring, then awaits the answer, stores it
 * in the panel's fields and has present() rebuild the body from them; a changed field is not seen
 * until present() runs. A generation counter lets only the latest fetch store its answer. Every
 * bar measures the full list of phases, so all bars arrive at the same columns without a shared
 * layout.
 */
#include "varnel/devtools/performance_panel.h"

#include "foundation/async/spawn.h"
#include "varnel/devtools/page_scripts.h"
#include "varnel/devtools/panel_kit.h"
#include "varnel/devtools/swap_area.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/text_scale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace varnel::devtools {

namespace {

constexpr int kLabelColumn = 130;
constexpr int kValueColumn = 64;
constexpr int kColumnGap = 8;
// The label gives up its width before the bar's track gets narrower than this.
constexpr int kLeastTrack = 24;
constexpr int kBarHeight = 18;

QString phaseDurationText(const PhaseTiming& phase) {
  return QString::number(phase.milliseconds, 'f', 1) + QStringLiteral(" ms");
}

// Where a row's parts go, the same in every row so that labels, bars and durations line up: the labels'
// column is 130 px and the durations' 64 px, each wider where its widest text needs more at a larger text
// size. A row too narrow for both elides its label; a duration is always shown whole.
struct TimingColumns {
  int label = kLabelColumn;
  int value = kValueColumn;
};

TimingColumns timingColumns(const QList<PhaseTiming>& rows, const QFontMetrics& labels,
                            const QFontMetrics& values, int width) {
  TimingColumns columns;
  for (const PhaseTiming& row : rows) {
    // The label's column includes the gap after it, which the painting takes off again: a label
    // 140 px wide asks for 148 and is drawn in 140.
    columns.label = std::max(columns.label, labels.horizontalAdvance(row.label) + kColumnGap);
    columns.value = std::max(columns.value, values.horizontalAdvance(phaseDurationText(row)));
  }
  // The cap leaves room for the duration, the gap and the least track. At the standard widths, a
  // row of 300 px caps the label at 204, so it keeps 130 and the track gets 98; a row of 200 px
  // cuts the label to 104 and the track to 24. Below 96 px the label's column stays at 0 instead
  // of going negative.
  columns.label = std::max(0, std::min(columns.label, width - columns.value - kColumnGap - kLeastTrack));
  return columns;
}

// One phase: its label, a rounded bar in its colour over a track, and its duration. `rows` are all the
// phases shown, which the columns are measured on.
class TimingBar : public QWidget {
 public:
  TimingBar(PhaseTiming phase, double share, QList<PhaseTiming> rows, QWidget* parent)
      : QWidget(parent), phase_(std::move(phase)), share_(share), rows_(std::move(rows)) {
    setObjectName(QStringLiteral("devtools-timing-bar"));
    setFont(design::TextScale::font(this, 12.5));
    // Text up to 18 px high gives a row of 28; taller text makes the row grow with it, so it is
    // not clipped.
    setFixedHeight(std::max(kBarHeight, fontMetrics().height()) + 10);
    // The tooltip of an elided label and shownLines() both use this name, so a change to it shows
    // there too.
    setAccessibleName(phase_.label + u' ' + phaseDurationText(phase_));
  }

  QSize minimumSizeHint() const override {
    // Measured at the largest width, where the cap has no effect, since only the duration's column
    // is wanted. The label is left out because it may be elided.
    return {columns(QWIDGETSIZE_MAX).value + kColumnGap + kLeastTrack, QWidget::minimumSizeHint().height()};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TimingColumns at = columns(width());
    const QColor ink = palette().color(QPalette::WindowText);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRect(0, 0, at.label - kColumnGap, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     labelElided(at)
                         ? fontMetrics().elidedText(phase_.label, Qt::ElideRight, at.label - kColumnGap)
                         : phase_.label);
    const QRectF track(at.label, (height() - kBarHeight) / 2.0,
                       std::max(0, width() - at.label - at.value - kColumnGap), kBarHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::tint(ink, 0.08));
    painter.drawRoundedRect(track, 5, 5);
    // The share is a fraction of the track: 0.5 of 98 px fills 49 px, and 0 leaves the track
    // empty.
    if (share_ > 0) {
      painter.setBrush(phase_.color);
      painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * share_, kBarHeight), 5, 5);
    }
    painter.setPen(ink);
    painter.setFont(kit::mono(this, 12));
    painter.drawText(QRect(width() - at.value, 0, at.value, height()), Qt::AlignVCenter | Qt::AlignRight,
                     phaseDurationText(phase_));
  }

  // An elided label is told whole in the tooltip.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    tellElidedLabel();
  }
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    // Whether the label fits depends on the font as well as on the width, so both events check it
    // again.
    if (event->type() == QEvent::FontChange) tellElidedLabel();
  }

 private:
  TimingColumns columns(int width) const {
    // The durations must be measured in the same font paintEvent() draws them with, or the column
    // might not fit them.
    return timingColumns(rows_, fontMetrics(), QFontMetrics(kit::mono(this, 12)), width);
  }

  bool labelElided(const TimingColumns& at) const {
    return fontMetrics().horizontalAdvance(phase_.label) > at.label - kColumnGap;
  }

  // The tooltip gives the label with its duration; an empty string removes it once the label fits
  // again.
  void tellElidedLabel() { setToolTip(labelElided(columns(width())) ? accessibleName() : QString()); }

  PhaseTiming phase_;
  double share_;
  // QList shares its data between copies, so holding the list in every bar does not duplicate the
  // phases.
  QList<PhaseTiming> rows_;
};

}  // namespace

PerformancePanel::PerformancePanel(EvaluateJs evaluateJs, QWidget* parent)
    : QWidget(parent), evaluateJs_(std::move(evaluateJs)) {
  setObjectName(QStringLiteral("devtools-performance"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* toolbar = new QWidget(this);
  toolbar->setMinimumHeight(48);
  auto* tools = new QHBoxLayout(toolbar);
  tools->setContentsMargins(8, 4, 12, 4);
  refresh_ = kit::glyphButton(
      DevToolsGlyph::refresh, QStringLiteral("Re-read navigation timing"), [this] { fetch(); }, toolbar);
  refresh_->setObjectName(QStringLiteral("devtools-timing-refresh"));
  tools->addWidget(refresh_);
  tools->addWidget(kit::mutedLabel(QStringLiteral("Navigation Timing API"), 12.5, toolbar), 1);
  column->addWidget(toolbar);
  column->addWidget(kit::divider(Qt::Horizontal, this));
  body_ = new SwapArea(this);
  column->addWidget(body_, 1);
  // Needs refresh_ and body_, so it can only come after both have been created.
  present();
  fetch();
}

void PerformancePanel::fetch() {
  foundation::spawn(runFetch(), QStringLiteral("Reading the page's load timing"));
}

QCoro::Task<> PerformancePanel::runFetch() {
  const QPointer<PerformancePanel> self(this);
  // Makes every earlier fetch outdated. The refresh button is disabled during loading, but fetch()
  // is public and can still be called while another runs.
  const quint64 generation = ++generation_;
  loading_ = true;
  error_.reset();
  present();
  // The function is passed by value, so the awaited call has its own copy even if the panel is
  // destroyed meanwhile.
  const JsAnswer answer = co_await answerOf(evaluateJs_, page_scripts::navigationTiming());
  // The panel is checked first, because generation_ belongs to it. If fetch 1 answers after fetch
  // 2 has begun, it finds 2 here and leaves loading_ alone, as that now speaks for fetch 2.
  if (!self || generation != generation_) co_return;
  loading_ = false;
  if (isJsError(answer)) {
    // The phases read earlier stay in their fields; present() merely shows the error in their
    // place.
    error_ = *answer;
    present();
    co_return;
  }
  TimingRead read = TimingRead::fromResult(decodeJsResult(answer));
  // A read that does not replace the figures keeps the former ones. The error is taken over either
  // way, so a read without one clears the last.
  if (read.replacesFigures) {
    phases_ = std::move(read.phases);
    load_ = read.loadMilliseconds;
    memoryAvailable_ = read.memoryAvailable;
    used_ = read.usedHeap;
    total_ = read.totalHeap;
  }
  error_ = read.error;
  present();
}

// The order decides what wins: loading hides everything else, and an error hides figures that are
// still stored.
void PerformancePanel::present() {
  refresh_->setEnabled(!loading_);
  if (loading_) {
    body_->showPassing(kit::progress(body_));
  } else if (error_) {
    body_->showPassing(kit::centredNote(*error_, body_));
  } else if (phases_.isEmpty()) {
    body_->showPassing(
        kit::centredNote(QStringLiteral("No navigation timing is available for the current page."), body_));
  } else {
    body_->showPassing(buildBody());
  }
}

QWidget* PerformancePanel::buildBody() {
  auto* scroll = new QScrollArea(body_);
  scroll->setObjectName(QStringLiteral("devtools-timing"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 12, 16, 16);
  column->setSpacing(4);
  column->addWidget(kit::label(QStringLiteral("Page load phases"), 14, QFont::Bold, content));
  // One share for each phase, in the same order, as the loop pairs them by index.
  const QList<double> shares = phaseShares(phases_);
  for (qsizetype i = 0; i < phases_.size(); ++i)
    column->addWidget(new TimingBar(phases_[i], shares[i], phases_, content));
  if (load_) {
    column->addWidget(kit::label(
        QStringLiteral("Total to load event: ") + QString::number(*load_, 'f', 0) + QStringLiteral(" ms"), 13,
        QFont::Normal, content));
  }
  column->addSpacing(12);
  column->addWidget(kit::label(QStringLiteral("JavaScript memory"), 14, QFont::Bold, content));
  // The used size is required for the line; the total is only added when it is known.
  if (memoryAvailable_ && used_) {
    QString heap = QStringLiteral("Used JS heap: ") + formatHeapBytes(*used_);
    if (total_) heap += QStringLiteral(" of ") + formatHeapBytes(*total_) + QStringLiteral(" allocated");
    column->addWidget(kit::label(heap, 13, QFont::Normal, content));
  } else {
    QLabel* missing = kit::mutedLabel(
        QStringLiteral(
            "performance.memory is not exposed by this engine, so heap usage cannot be measured here."),
        13, content);
    QFont font = missing->font();
    font.setItalic(true);
    missing->setFont(font);
    missing->setWordWrap(true);
    column->addWidget(missing);
  }
  column->addStretch(1);
  // The content gets its layout and rows before it is handed over, as QScrollArea expects.
  scroll->setWidget(content);
  return scroll;
}

QStringList PerformancePanel::shownLines() const {
  QStringList lines;
  QWidget* face = body_->current();
  if (!face) return lines;
  for (QWidget* child : face->findChildren<QWidget*>()) {
    // TimingBar has no Q_OBJECT macro, so qobject_cast cannot single it out and the second test
    // uses dynamic_cast. Lines follow the order in which the children were added, so buildBody()
    // must create them from top to bottom.
    if (auto* label = qobject_cast<QLabel*>(child)) {
      lines.append(label->text());
    } else if (auto* bar = dynamic_cast<TimingBar*>(child)) {
      lines.append(bar->accessibleName());
    }
  }
  return lines;
}

}  // namespace varnel::devtools
