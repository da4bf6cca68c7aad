#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <cstdint>

namespace engine {

// Native views by view id (the "texture id" of the web-view channels). The plugin that creates a view
// registers it and hands the id to the app; the app's surface asks for the widget by that id and embeds
// it. Ids start at 1 and are never reused, so 0 can stand for "no view" and a stale id finds nothing.
// The registry does not own the widgets: a widget destroyed elsewhere simply stops being found.
class ViewRegistry {
 public:
  std::int64_t registerView(QWidget* view);
  void unregisterView(std::int64_t id);
  // The live widget of the id, or null.
  QWidget* view(std::int64_t id) const;
  bool contains(std::int64_t id) const { return view(id) != nullptr; }

 private:
  QHash<std::int64_t, QPointer<QWidget>> views_;
  std::int64_t nextId_ = 1;
};

}  // namespace engine
