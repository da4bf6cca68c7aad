/*
 * Builds the chip's two forms as rows of child widgets and paints one outlined surface behind
 * either. The form and its text are fixed by the constructor that runs, so a finished read needs a
 * new chip rather than an update. The chip does not take itself away on a click: it only passes
 * the click to the caller's callback.
 */
#include "varnel/browser/widgets/assistant/attachment_chip.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel_design/icons/account_glyphs.h"
#include "varnel_design/icons/browser_icon_button.h"
#include "varnel_design/kit/plain_text.h"
#include "varnel_design/kit/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace varnel::browser {

namespace {

// Names wider than this are cut with an ellipsis, so one long name cannot push the others away.
constexpr int kNameWidth = 160;

}  // namespace

AttachmentChip::AttachmentChip(const QString& name, std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("assistant-attachment"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 2, 2, 2);
  row->setSpacing(6);
  row->addWidget(new PaintedIcon(
      [](QPainter& painter, const QRectF& box, const QColor& color) {
        design::paintAccountGlyph(painter, design::AccountGlyph::document, box, color);
      },
      16, std::nullopt, this));
  // An empty name becomes "File" here, before the label, tooltip and accessible name are made from
  // it, so none of them is left blank.
  const QString shown = name.isEmpty() ? QStringLiteral("File") : name;
  QLabel* label = page_kit::plainLabel(shown, 12.5, QFont::Medium, this);
  label->setObjectName(QStringLiteral("assistant-attachment-name"));
  // Measured with the label's own font, so the cut fits the text as drawn. Cutting on the right
  // drops the file extension first; the tooltip keeps the whole name.
  label->setText(label->fontMetrics().elidedText(shown, Qt::ElideRight, kNameWidth));
  label->setToolTip(design::plainToolTip(shown));
  row->addWidget(label);
  auto* remove = new design::BrowserIconButton(design::BrowserSymbol::close, QStringLiteral("Remove"),
                                               std::move(onRemove), false, 24, this);
  remove->setObjectName(QStringLiteral("assistant-attachment-remove"));
  // Uses the uncut name, so that several chips' buttons can be told apart by a screen reader.
  remove->setAccessibleName(QStringLiteral("Remove ") + shown);
  row->addWidget(remove);
}

// Without a remove button, this form offers no way to stop the read.
AttachmentChip::AttachmentChip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("assistant-processing"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 6, 12, 6);
  row->setSpacing(6);
  row->addWidget(new design::ProgressRing(14, 2, this));
  row->addWidget(page_kit::plainLabel(QStringLiteral("Processing file..."), 12.5, QFont::Medium, this));
}

void AttachmentChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Follows the current height, and dividing by 2.0 keeps the half: 28 pixels give 13.5, not 13.
  page_kit::paintOutlinedSurface(painter, this, (height() - 1) / 2.0, 0.7);
}

}  // namespace varnel::browser
