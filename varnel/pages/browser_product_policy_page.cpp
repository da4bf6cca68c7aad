/*
 * Lays out a policy text under a page header. All sections are flattened into one list of blocks
 * for a single text widget, which is what lets a selection run across sections. The terms of
 * service reuse this with their own title and texts.
 */
#include "varnel/pages/browser_product_policy_page.h"

#include "varnel/browser/widgets/page_kit/varnel_page_header.h"
#include "varnel/pages/policy_texts.h"
#include "varnel/pages/selectable_text.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::pages {

BrowserProductPolicyPage::BrowserProductPolicyPage(const QString& title,
                                                   const QList<PrivacyPolicySection>& sections,
                                                   QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("browser-product-policy-page"));
  setAutoFillBackground(true);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(new browser::VarnelPageHeader(title, {}, this));

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("browser-product-policy-list"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* list = new QWidget(scroll);
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(20, 16, 20, 24);
  column->setSpacing(0);
  QList<SelectableText::Block> blocks;
  for (const PrivacyPolicySection& section : sections) {
    blocks.append({section.heading, 22, QFont::Normal, 1.25, 12});
    for (qsizetype i = 0; i < section.paragraphs.size(); ++i) {
      // The last paragraph of a section gets 28 where the others get 12: three paragraphs carry
      // 12, 12 and 28.
      const bool last = i + 1 == section.paragraphs.size();
      blocks.append({section.paragraphs[i], 15, QFont::Normal, 1.5, last ? 28.0 : 12.0});
    }
  }
  // Without blocks text_ stays null, so callers of text() must check it.
  if (!blocks.isEmpty()) {
    text_ = new SelectableText(blocks, list);
    column->addWidget(text_);
  }
  // Takes up the spare height, keeping a short text at the top.
  column->addStretch(1);
  scroll->setWidget(list);
  page->addWidget(scroll, 1);
}

TermsOfServicePage::TermsOfServicePage(QWidget* parent)
    : BrowserProductPolicyPage(QStringLiteral("Terms of Service"), PolicyTexts::termsOfService(), parent) {
  // Runs after the base constructor and replaces the object name set there.
  setObjectName(QStringLiteral("terms-of-service-page"));
}

}  // namespace varnel::pages
