#pragma once

#include "foundation/subscription.h"

#include <QPointF>
#include <QString>

#include <functional>

class QWidget;

namespace varnel::browser {

// The user's own hand on a tab's page, as the browser follows it: the clicks the user makes into the page,
// and keys pressed into the page as the keyboard presses them, so that they reach whatever has the keys
// there, as the user's typing would. `page` is the native view of a tab (WebviewSurface::nativeView).
class PageHand {
 public:
  // Calls `clicked` each time a click of the user's into the page lets go, with where, as shares of the
  // page's width and height; clicks the browser makes itself do not count. Ends with the subscription or
  // the page.
  static foundation::Subscription watchClicks(QWidget* page, std::function<void(QPointF at)> clicked);
  // Whether the page has the keys: what the user types goes into it.
  static bool hasKeys(QWidget* page);
  // Presses and lets go the key of each character of `text` in turn, with the key's code where the
  // keyboard has one (a Latin letter, with Shift for a capital; a digit; a sign on a key of its own).
  static void pressKeys(QWidget* page, const QString& text);
};

}  // namespace varnel::browser
