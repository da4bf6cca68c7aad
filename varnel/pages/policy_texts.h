#pragma once

#include "varnel/pages/privacy_policy_section.h"

#include <QList>

namespace varnel::pages {

// The fixed texts of the policy pages.
struct PolicyTexts {
  static const QList<PrivacyPolicySection>& termsOfService();
  static const QList<PrivacyPolicySection>& privacyPolicy();
  static const QList<PrivacyProviderNotice>& providers();
};

}  // namespace varnel::pages
