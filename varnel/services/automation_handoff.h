#pragma once

#include "foundation/json.h"
#include "foundation/time.h"

#include <QList>
#include <QString>

#include <optional>

namespace varnel::services {

// One tab of a handoff, with where the user had read to.
struct AutomationHandoffTab {
  QString url{};
  QString title{};
  // The page's vertical scroll offset in CSS pixels, as the page reports it.
  double scrollY = 0.0;

  foundation::Json toJson() const;
  static AutomationHandoffTab fromJson(const foundation::Json& json);
};

// A saved set of tabs to reopen later.
struct AutomationHandoff {
  QString id{};
  QString name{};
  QList<AutomationHandoffTab> tabs{};
  foundation::Time createdAt{};
  std::optional<QString> workflowId{};
  std::optional<QString> collectionId{};

  foundation::Json toJson() const;
  static AutomationHandoff fromJson(const foundation::Json& json);
};

}  // namespace varnel::services
