#pragma once

#include <QString>

namespace varnel {

// A named group of tabs. Groups live only in the tab manager's memory and are never stored, so
// restored tabs may carry the id of a group that no longer exists.
struct TabGroup {
  QString id{};
  QString name{};
};

}  // namespace varnel
