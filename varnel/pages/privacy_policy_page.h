#pragma once

#include "foundation/async/lifetime.h"
#include "varnel/pages/privacy_policy_section.h"
#include "varnel_platform/url_launcher.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <memory>

namespace varnel::design {
class MessageBar;
}

namespace varnel::pages {

class SelectableText;

// One outside provider on the privacy policy: its name and purpose; pressing it opens its own privacy
// policy outside the browser.
class ProviderNoticeRow : public QAbstractButton {
  Q_OBJECT

 public:
  ProviderNoticeRow(const PrivacyProviderNotice& notice, QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* row_;
};

// The privacy policy: a draft chip, the version line, a card per section whose paragraphs can be
// selected and copied, and the outside providers with links to their own policies.
class PrivacyPolicyPage : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kOpenFailed = QStringLiteral("The provider page could not be opened.");

  explicit PrivacyPolicyPage(std::shared_ptr<platform::UrlLauncher> launcher, QWidget* parent = nullptr);

  // The section cards' texts, in order.
  const QList<SelectableText*>& sectionTexts() const { return sectionTexts_; }
  design::MessageBar* messages() const { return messages_; }

 private:
  QWidget* buildBody();
  void openProvider(const QUrl& link);

  std::shared_ptr<platform::UrlLauncher> launcher_;
  QList<SelectableText*> sectionTexts_;
  design::MessageBar* messages_;
  foundation::async::LifetimeGuard life_;
};

}  // namespace varnel::pages
