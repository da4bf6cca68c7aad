#pragma once

#include "varnel/pages/privacy_policy_section.h"

#include <QList>

namespace varnel::pages {

// The two product policies the About category opens.
const QList<PrivacyPolicySection>& adFilteringPolicy();
const QList<PrivacyPolicySection>& familyParentGuide();

}  // namespace varnel::pages
