#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace varnel::pages {

// One section of a policy text: its heading and its paragraphs in order.
struct PrivacyPolicySection {
  QString heading;
  QStringList paragraphs;
};

// An outside provider the browser may use, with the address of its own privacy policy.
struct PrivacyProviderNotice {
  QString name;
  QString purpose;
  QUrl link;
};

}  // namespace varnel::pages
