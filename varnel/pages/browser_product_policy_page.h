#pragma once

#include "varnel/pages/privacy_policy_section.h"

#include <QList>
#include <QWidget>

namespace varnel::pages {

class SelectableText;

// A policy text as a page: the title bar, then each section's heading and paragraphs in one scrolling
// text that can be selected across sections and copied.
class BrowserProductPolicyPage : public QWidget {
  Q_OBJECT

 public:
  BrowserProductPolicyPage(const QString& title, const QList<PrivacyPolicySection>& sections,
                           QWidget* parent = nullptr);

  // None when there are no sections.
  SelectableText* text() const { return text_; }

 private:
  SelectableText* text_ = nullptr;
};

// The terms of service, as a product policy page.
class TermsOfServicePage : public BrowserProductPolicyPage {
  Q_OBJECT

 public:
  explicit TermsOfServicePage(QWidget* parent = nullptr);
};

}  // namespace varnel::pages
