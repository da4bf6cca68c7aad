#pragma once

#include "varnel/pages/privacy_center_content.h"

#include <QWidget>

namespace varnel::pages {

// The privacy center as a full page of its own, for the browser menu's way there.
class PrivacyCenterPage : public QWidget {
  Q_OBJECT

 public:
  PrivacyCenterPage(foundation::ProviderContainer& container, PrivacyCenterArguments arguments,
                    PrivacyCenterLinks links, QWidget* parent = nullptr);

  PrivacyCenterContent* content() const { return content_; }

 private:
  PrivacyCenterContent* content_;
};

}  // namespace varnel::pages
