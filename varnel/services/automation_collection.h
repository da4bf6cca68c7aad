#pragma once

#include "foundation/json.h"
#include "foundation/time.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace varnel::services {

// One saved page of a collection.
struct AutomationCollectionItem {
  QString id{};
  QString url{};
  QString title{};
  // The user's note.
  QString note{};
  // The text that was selected on the page.
  QString selectedText{};
  foundation::Time savedAt{};
  QStringList tags{};

  foundation::Json toJson() const;
  static AutomationCollectionItem fromJson(const foundation::Json& json);
};

// A named list of saved pages.
struct AutomationCollection {
  QString id{};
  QString name{};
  QList<AutomationCollectionItem> items{};

  // The id and name are always copied unchanged.
  AutomationCollection copyWith(QList<AutomationCollectionItem> newItems) const;

  foundation::Json toJson() const;
  static AutomationCollection fromJson(const foundation::Json& json);
};

}  // namespace varnel::services
