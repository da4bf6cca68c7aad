/*
 * Builds a heading from a single label, set off by 18 pixels above and only 8 below, so that it
 * sits closer to the rows it heads.
 */
#include "varnel/browser/widgets/page_kit/varnel_section_header.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"

#include <QLabel>
#include <QVBoxLayout>

namespace varnel::browser {

VarnelSectionHeader::VarnelSectionHeader(const QString& text, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("varnel-section-header"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 18, 18, 8);
  label_ = page_kit::plainLabel(text, 12, QFont::Bold, this);
  QFont font = label_->font();
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  // font() gave a copy, so the letter spacing shows only once the font is set back.
  label_->setFont(font);
  page_kit::setMuted(label_);
  column->addWidget(label_);
}

QString VarnelSectionHeader::text() const { return label_->text(); }

}  // namespace varnel::browser
