#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QStackedLayout;

namespace varnel::design {

// A page with navigation of its own (a settings shell with categories) takes the back request first.
class BackRequestHandler {
 public:
  virtual ~BackRequestHandler() = default;
  // True when the page used the request itself; the stack then leaves the page where it is.
  virtual bool handleBackRequest() = 0;
};

// The app's full pages over its home screen. The root (the browser) stays alive underneath, only
// hidden, so its web views are never rebuilt or reloaded while a page is shown. Esc, Alt+Left and the
// mouse's back button close the top page, unless it takes the request itself.
class PageStack : public QWidget {
  Q_OBJECT

 public:
  explicit PageStack(QWidget* parent = nullptr);
  ~PageStack() override;

  void setRoot(QWidget* root);
  QWidget* root() const { return root_; }
  // The pages above the root, bottom first.
  int depth() const { return static_cast<int>(pages_.size()); }
  QWidget* top() const;

  // Shows `page` above everything, owning it from now on, and completes with the text it was closed
  // with: none when it was left with back, or the stack went away.
  QCoro::Task<std::optional<QString>> push(QWidget* page);
  // Closes `page` and every page above it; `page` answers `result`.
  void close(QWidget* page, std::optional<QString> result = std::nullopt);
  // The back request: the top page may take it, else it is closed. False when no page is shown.
  bool back();

  // The stack that shows `widget`, if any.
  static PageStack* of(const QWidget* widget);

 signals:
  void pagePushed(QWidget* page);
  void pagePopped(QWidget* page);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry;

  void showTop();

  QStackedLayout* layers_;
  QWidget* root_ = nullptr;
  std::vector<std::unique_ptr<Entry>> pages_;
  QPointer<QWidget> rootFocus_;
};

}  // namespace varnel::design
