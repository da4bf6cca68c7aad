/*
 * Shows what the browser does for the active tab's privacy as a column of labels and rounded cards
 * inside a bottom sheet. `show` builds the panel and its sheet and ties their closing together.
 * The panel listens to the privacy state and to the ad block service, and a notice from either
 * runs `rebuild`, which works out a fresh `PrivacyPanelContent` and replaces the whole body.
 * Nothing in the body is updated in place, so a pointer to one of its labels must not be kept
 * across a change.
 */
#include "varnel/browser/widgets/privacy_panel_sheet.h"

#include "varnel/browser/ad_block_service.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/kit/sheet_overlay.h"
#include "varnel_design/theme_applier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

// An ARGB of 0 stands for "no colour of its own" and gives the theme's muted colour. Any other
// value is taken with its alpha, so an opaque colour needs 0xFF in its top byte.
QColor statusColor(const PrivacyPanelContent& content, const QWidget* widget) {
  return content.statusArgb == 0 ? page_kit::muted(widget) : QColor::fromRgba(content.statusArgb);
}

// A rounded card, optionally tinted with `tint` at 8 % and outlined with it at 25 %.
class Card : public QWidget {
 public:
  Card(std::optional<QColor> tint, QWidget* parent) : QWidget(parent), tint_(tint) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
  }
  // The cast holds because the constructor installs a QVBoxLayout; giving a card another kind of
  // layout would break it.
  QVBoxLayout* column() const { return static_cast<QVBoxLayout*>(layout()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a tint the theme's colours are asked for at each paint. A tint is fixed when the
    // card is made and changes only with the next rebuild.
    QColor fill = tint_ ? *tint_ : page_kit::surface(this);
    QColor edge = tint_ ? *tint_ : page_kit::outline(this);
    if (tint_) {
      fill.setAlphaF(0.08);
      edge.setAlphaF(0.25);
    }
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    // The outline is 1 wide and centred on the path, so the path is moved in by half of that: in a
    // card 100 wide it runs from 0.5 to 99.5 and the stroke covers 0 to 100 without being clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }

 private:
  std::optional<QColor> tint_;
};

QLabel* wrapped(const QString& text, double size, int weight, QWidget* parent, const char* key) {
  QLabel* label = page_kit::plainLabel(text, size, weight, parent);
  label->setWordWrap(true);
  label->setObjectName(QString::fromLatin1(key));
  return label;
}

}  // namespace

// The close button travels as `closeRequested` to the sheet's `dismiss`, and the sheet is deleted
// only once it reports `closed`. Deletion is deferred, so the sheet is not destroyed while it is
// still emitting that signal.
void PrivacyPanelSheet::show(QWidget* context, foundation::ProviderContainer& container) {
  QWidget* window = context->window();
  auto* panel = new PrivacyPanelSheet(container);
  auto* sheet = new design::BottomSheet(window, panel);
  sheet->setObjectName(QStringLiteral("privacy-panel-bottom-sheet"));
  design::adoptLook(sheet, context);
  sheet->fitContent();
  QObject::connect(panel, &PrivacyPanelSheet::closeRequested, sheet, &design::SheetOverlay::dismiss);
  QObject::connect(sheet, &design::SheetOverlay::closed, sheet, &QObject::deleteLater);
  sheet->open();
}

PrivacyPanelSheet::PrivacyPanelSheet(foundation::ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      privacy_(container.read(app::privacyStateProvider)),
      adBlock_(container.read(adBlockProvider)),
      column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("privacy-panel"));
  column_->setContentsMargins(20, 4, 20, 20);
  subscriptions_.push_back(privacy_->listen([this](const app::PrivacyState&) { rebuild(); }));
  subscriptions_.push_back(adBlock_->listen([this] { rebuild(); }));
  // The listeners wait for later changes, so the first body is built here by hand.
  rebuild();
}

void PrivacyPanelSheet::rebuild() {
  content_ = PrivacyPanelContent::of(privacy_->state(),
                                     {adBlock_->available(), adBlock_->enabled(), adBlock_->allowedHosts()});
  // The old body goes only when control is back in the event loop, so a rebuild set off from one
  // of its own widgets does not delete that widget under its caller. `body_` already points to the
  // new one by then, which keeps `texts` from reporting the old labels.
  if (body_) body_->deleteLater();
  body_ = new QWidget(this);
  column_->addWidget(body_);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  const QColor status = statusColor(content_, this);

  auto* header = new QHBoxLayout();
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  titles->addWidget(
      wrapped(QStringLiteral("Privacy Protection"), 18, QFont::DemiBold, body_, "privacy-panel-title"));
  QLabel* subtitle = wrapped(content_.subtitle, 13, QFont::Normal, body_, "privacy-panel-subtitle");
  page_kit::setMuted(subtitle);
  titles->addWidget(subtitle);
  header->addLayout(titles, 1);
  auto* close = new QToolButton(body_);
  close->setObjectName(QStringLiteral("privacy-panel-close"));
  close->setText(QStringLiteral("✕"));
  close->setToolTip(QStringLiteral("Close"));
  close->setAutoRaise(true);
  connect(close, &QToolButton::clicked, this, &PrivacyPanelSheet::closeRequested);
  header->addWidget(close, 0, Qt::AlignTop);
  column->addLayout(header);

  auto* connection = new Card(std::nullopt, body_);
  auto* line = new QHBoxLayout();
  line->addWidget(wrapped(content_.connectionText, 14, QFont::Medium, connection, "privacy-panel-connection"),
                  1);
  QLabel* badge = wrapped(content_.badge, 12, QFont::DemiBold, connection, "privacy-panel-badge");
  // Each `arg` fills the lowest marker left, so the order of the calls must match the markers. The
  // status colour 0xFF2E7D32 gives text in #2e7d32 on rgba(46, 125, 50, 31), the same colour at
  // about 12 % of 255. `name()` leaves out the alpha, so the text is opaque even for a translucent
  // status.
  badge->setStyleSheet(
      QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, 31); border-radius: 10px; "
                     "padding: 2px 10px; }")
          .arg(status.name())
          .arg(status.red())
          .arg(status.green())
          .arg(status.blue()));
  line->addWidget(badge);
  connection->column()->addLayout(line);
  column->addWidget(connection);

  auto* protection = new Card(status, body_);
  QLabel* label = wrapped(content_.securityLabel, 14, QFont::DemiBold, protection, "privacy-panel-security");
  page_kit::setTextColor(label, status);
  protection->column()->addWidget(label);
  protection->column()->addWidget(
      wrapped(content_.blockingNote, 13, QFont::Normal, protection, "privacy-panel-blocking"));
  // The label is made only when there is a note, so a tab without one gets no empty row or extra
  // spacing in the card.
  if (content_.privateNote) {
    protection->column()->addWidget(
        wrapped(*content_.privateNote, 13, QFont::Normal, protection, "privacy-panel-private"));
  }
  column->addWidget(protection);

  column->addWidget(
      wrapped(QStringLiteral("Site Permissions"), 15, QFont::DemiBold, body_, "privacy-panel-heading"));
  auto* permissions = new Card(std::nullopt, body_);
  permissions->column()->addWidget(
      wrapped(content_.permissionsText, 13, QFont::Normal, permissions, "privacy-panel-permissions"));
  column->addWidget(permissions);
}

// `findChildren` walks the tree depth first in the order the children were made. The result reads
// top to bottom only because `rebuild` creates the labels in the order it lays them out; keep the
// two in step. The close button's sign is not a QLabel and is left out.
QStringList PrivacyPanelSheet::texts() const {
  QStringList out;
  if (!body_) return out;
  for (const QLabel* label : body_->findChildren<QLabel*>()) out << label->text();
  return out;
}

}  // namespace varnel::browser
