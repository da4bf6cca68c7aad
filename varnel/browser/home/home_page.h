#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace foundation {
class ProviderContainer;
}

namespace varnel::browser {

// What the home page hands to the browser page. Every callback takes one text; an empty callback
// makes the action do nothing.
struct HomePageCallbacks {
  // The trimmed text submitted in search mode, or the query of a chosen search suggestion: the page
  // puts it into the omnibox and submits it like an omnibox entry.
  std::function<void(const QString& text)> onSubmit;
  // The URL of a chosen URL suggestion or of a news story: handled like onSubmit.
  std::function<void(const QString& url)> onOpenUrl;
  // Opens the assistant and, when the text is not blank, asks it that text ("" only opens it).
  std::function<void(const QString& text)> onAskAi;
  // Starts a browsing-agent task with a prompt (the quick actions).
  std::function<void(const QString& prompt)> onStartAgentTask;
  // Shows a short transient message at the bottom of the window (the voice button's note).
  std::function<void(const QString& text)> onShowMessage;
};

class HomePageView;

// The screen a tab shows while its address is empty or "varnel://home": the greeting, the search box
// with its suggestions and the Discover news card over the chosen wallpaper. It keeps no records: what
// the user chooses leaves through the callbacks, and the settings it shows come from the container's
// providers. The container must outlive the page.
class HomePage : public QWidget {
  Q_OBJECT

 public:
  // `isPrivate` is the private flag of the tab the page is built for; afterwards the page follows the
  // active tab of the container's tab manager (no active tab counts as not private).
  HomePage(foundation::ProviderContainer& container, HomePageCallbacks callbacks, bool isPrivate,
           QWidget* parent = nullptr);
  ~HomePage() override;

  // The browser's reload command while the page is shown: empties and unfocuses the search field,
  // returns to search mode and fetches the news again, past the cache.
  void reload();
  // Puts the keyboard focus into the search field.
  void focusSearch();

  // Opens the wallpaper picker as a bottom sheet over `window`; it closes itself.
  static void showWallpaperPicker(foundation::ProviderContainer& container, QWidget* window);

 private:
  std::unique_ptr<HomePageView> view_;
};

}  // namespace varnel::browser
