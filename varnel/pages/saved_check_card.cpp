/*
 * Lays out one watch or reminder from a view whose wording is already prepared: the text lines on
 * the left, "Remove" on the right. The card keeps no copy of the view and has no way to update, so
 * a change is shown by making a new card. "Remove" just emits a signal; asking the user and
 * deleting the record are left to the owner.
 */
#include "varnel/pages/saved_check_card.h"

#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/kit/elided_label.h"
#include "varnel_design/kit/text_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

namespace kit = browser::page_kit;

design::ElidedLabel* savedCheckLine(const QString& text, double size, int weight, QWidget* parent) {
  // Limited to one line and shortened to fit, so a long name or address does not make the card
  // taller.
  auto* line = new design::ElidedLabel(text, 1, parent);
  line->setFont(design::TextScale::font(parent, size, weight));
  return line;
}

}  // namespace

SavedCheckCard::SavedCheckCard(const scheduled_research::SavedCheckView& view, QWidget* parent)
    : CardSurface(parent) {
  // ScheduledResearchPage::checkCard() looks the card up by this name.
  setObjectName(view.key);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 8, 12);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  design::ElidedLabel* title = savedCheckLine(view.title, 15, QFont::DemiBold, this);
  title->setObjectName(QStringLiteral("saved-check-title"));
  column->addWidget(title);
  design::ElidedLabel* place = savedCheckLine(view.place, 12, QFont::Normal, this);
  place->setObjectName(QStringLiteral("saved-check-place"));
  kit::setMuted(place);
  column->addWidget(place);
  design::ElidedLabel* status = savedCheckLine(view.status, 12, QFont::Normal, this);
  status->setObjectName(QStringLiteral("saved-check-status"));
  kit::setMuted(status);
  column->addWidget(status);
  if (view.error) {
    QLabel* error = kit::plainLabel(*view.error, 12, QFont::Normal, this);
    error->setObjectName(QStringLiteral("saved-check-error"));
    // Unlike the lines above, an error wraps, so the whole reason can be read.
    error->setWordWrap(true);
    QPalette palette = error->palette();
    // A QLabel draws its plain text with the WindowText role, so that is the one to recolour.
    palette.setColor(QPalette::WindowText, kit::error(this));
    error->setPalette(palette);
    column->addWidget(error);
  }
  row->addLayout(column, 1);
  auto* remove = new browser::TextButton(QStringLiteral("Remove"), this);
  remove->setObjectName(QStringLiteral("saved-check-remove"));
  connect(remove, &QAbstractButton::clicked, this, &SavedCheckCard::removeRequested);
  row->addWidget(remove, 0, Qt::AlignVCenter);
  remove_ = remove;
}

}  // namespace varnel::pages
