/*
 * Builds the icon and its one line of text in the constructor and offers no setter, so a row with
 * other facts is a new row.
 */
#include "varnel/browser/widgets/page_kit/varnel_meta_row.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/page_kit_rules.h"

#include "varnel_design/kit/elided_label.h"
#include "varnel_design/kit/text_scale.h"

#include <QHBoxLayout>

namespace varnel::browser {

VarnelMetaRow::VarnelMetaRow(const QStringList& parts, IconPainter icon, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("varnel-meta-row"));
  const QString text = PageKitRules::metaText(parts);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(new PaintedIcon(std::move(icon), 12, page_kit::muted(this), this));
  label_ = new design::ElidedLabel(text, 1, this);
  label_->setFont(design::TextScale::font(this, 12));
  page_kit::setMuted(label_);
  row->addWidget(label_, 1);
  // A hidden widget gets no room in its parent's layout, so parts that join to an empty text leave
  // neither a gap nor a lone icon.
  setVisible(!text.isEmpty());
}

QString VarnelMetaRow::text() const { return label_->text(); }

}  // namespace varnel::browser
