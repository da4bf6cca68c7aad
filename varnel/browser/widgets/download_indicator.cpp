/*
 * Shows one download in a card, with a button that counts the others and opens the downloads.
 * Changes in the downloads or tabs and the end of a hide timer all lead to refresh(), which asks
 * DownloadIndicatorRules what to show and applies the answer to the widgets. hiddenIds_ links the
 * passes: ids put there by the rules or a timer are handed back to the rules each time. A
 * SurfaceGuard covers the controls, as the card can appear without the user asking for it.
 */
#include "varnel/browser/widgets/download_indicator.h"

#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/download_indicator_rules.h"
#include "varnel/browser/widgets/download_row.h"
#include "varnel/browser/widgets/surface_guard.h"
#include "varnel/services/download_notifier.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

constexpr int kCardMaxWidth = 420;

// The card: the surface colour with a hairline, rounded.
class IndicatorCard : public QWidget {
 public:
  explicit IndicatorCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("download-card"));
    setMaximumWidth(kCardMaxWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(palette().color(QPalette::Button));
    // Inset by half the pen width, so the 1 wide hairline fills the outermost pixel instead of
    // being cut in half by the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  }
};

}  // namespace

// hiddenIds_ is computed from downloads_, so downloads_ must be declared before it in the class:
// members are initialised in that order.
DownloadIndicator::DownloadIndicator(foundation::ProviderContainer& container,
                                     std::function<void()> onOpenDownloads, QWidget* parent)
    : QWidget(parent),
      container_(container),
      downloads_(container.read(services::downloadProvider)),
      tabs_(container.read(tabManagerProvider)),
      onOpenDownloads_(std::move(onOpenDownloads)),
      startedAt_(foundation::Time::now()),
      hiddenIds_(DownloadIndicatorRules::hiddenAtStart(downloads_->state())) {
  setObjectName(QStringLiteral("download-surface"));
  auto* strip = new QHBoxLayout(this);
  card_ = new IndicatorCard(this);
  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(12, 6, 12, 6);
  column->setSpacing(0);
  more_ = new QPushButton(card_);
  more_->setObjectName(QStringLiteral("download-more"));
  more_->setFlat(true);
  more_->setCursor(Qt::PointingHandCursor);
  connect(more_, &QPushButton::clicked, this, [this] {
    if (onOpenDownloads_) onOpenDownloads_();
  });
  column->addWidget(more_, 0, Qt::AlignLeft);
  // The card shows when a page starts a download, at a moment of its choosing, maybe under the pointer.
  guard_ = new SurfaceGuard(this);
  guard_->guard(more_, SurfaceGuard::Choice::acts);
  // The card takes up to its greatest width, the rest stays empty.
  strip->addWidget(card_, 10);
  // The stretches share the width at about ten to one until the card reaches its 420 limit; from
  // then on this empty part takes the rest.
  strip->addStretch(1);
  setCompact(false);

  // Neither listener uses the value it is handed: refresh() reads both states again, so every
  // change takes the same path. The direct call after them covers downloads that are already
  // there.
  subscriptions_.push_back(downloads_->listen([this](const QList<DownloadItem>&) { refresh(); }));
  subscriptions_.push_back(tabs_->listen([this](const TabManagerState&) { refresh(); }));
  refresh();
}

// Tests isHidden() rather than isVisible(), so a parent that is not on screen yet does not make
// the row count as absent.
DownloadRow* DownloadIndicator::row() const { return isHidden() ? nullptr : row_; }

void DownloadIndicator::setCompact(bool compact) {
  compact_ = compact;
  const int side = compact ? 12 : 20;
  layout()->setContentsMargins(side, 8, side, 8);
  if (row_) row_->setCompact(true);
}

void DownloadIndicator::setAskedAbout(const QString& downloadId) {
  if (askedAbout_ == downloadId) return;
  askedAbout_ = downloadId;
  refresh();
}

void DownloadIndicator::refresh() {
  const QList<DownloadItem>& items = downloads_->state();
  QSet<QString> timing;
  // Ids that already have a timer entry are passed along, so the rules can tell them from
  // downloads that still need one.
  for (auto it = hideTimers_.begin(); it != hideTimers_.end(); ++it) timing.insert(it.key());
  const auto steps = DownloadIndicatorRules::hideSteps(items, startedAt_, hiddenIds_, timing);
  // Merged before view() is called, so a download to be hidden now is already left to the rules as
  // hidden in this same pass.
  hiddenIds_.unite(steps.hideNow);
  for (const QString& id : steps.startTimers) startHideTimer(id);

  const auto active = tabs_->state().activeTab();
  // With no active tab the view is asked for as not private.
  const auto view =
      DownloadIndicatorRules::view(items, active && active->isPrivate, startedAt_, hiddenIds_, askedAbout_);
  setVisible(view.shown.has_value());
  // The row is kept while the surface is hidden and gets a new item when something is shown again.
  if (!view.shown) return;
  if (!row_) {
    row_ = new DownloadRow(container_, *view.shown, true, onOpenDownloads_, card_);
    // Position 0 puts the row above the button for the others, which the constructor added first.
    static_cast<QVBoxLayout*>(card_->layout())->insertWidget(0, row_);
    guard_->guard(row_, SurfaceGuard::Choice::acts);
    for (QAbstractButton* button : row_->findChildren<QAbstractButton*>())
      guard_->guard(button, SurfaceGuard::Choice::acts);
  } else {
    // Another download in the row is new to the user even though the card never left the screen.
    if (row_->item().id != view.shown->id) guard_->restart();
    // Comes after the id comparison, which needs the previous item. Progress on the same download
    // therefore does not restart the guard.
    row_->setItem(*view.shown);
  }
  more_->setVisible(view.more > 0);
  if (view.more > 0) more_->setText(QStringLiteral("+%1 more downloads").arg(view.more));
}

// The handle is stored under the id, which is also how refresh() sees that a timer exists. The
// callback keeps its own copy of the id, since the caller's reference does not last until the
// timer ends.
void DownloadIndicator::startHideTimer(const QString& id) {
  const QPointer<DownloadIndicator> self(this);
  hideTimers_.insert(id, foundation::async::currentTimerSource().schedule(
                             DownloadIndicatorRules::kShowFinishedFor, [self, id] {
                               // The timer can end after the indicator is gone; the QPointer makes
                               // that a no-op.
                               if (!self) return;
                               // Must be added before refresh(), or the rules would not yet know
                               // that this download is hidden.
                               self->hiddenIds_.insert(id);
                               self->refresh();
                             }));
}

void DownloadIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Fills the full width in the same colour as the card, so only the hairline sets the card apart.
  painter.fillRect(rect(), palette().color(QPalette::Button));
}

}  // namespace varnel::browser
