/*
 * Hands out increasing ids and keeps widgets as QPointers, so an unknown id and the id of a
 * destroyed widget both yield null.
 */
#include "engine/view_registry.h"

#include <stdexcept>

namespace engine {

std::int64_t ViewRegistry::registerView(QWidget* view) {
  if (view == nullptr) {
    throw std::invalid_argument("A view must exist to be registered.");
  }
  const std::int64_t id = nextId_++;
  views_.insert(id, view);
  return id;
}

void ViewRegistry::unregisterView(std::int64_t id) { views_.remove(id); }

QWidget* ViewRegistry::view(std::int64_t id) const { return views_.value(id).data(); }

}  // namespace engine
