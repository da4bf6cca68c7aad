#pragma once

#include "foundation/time.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace varnel::services {
class FaviconSource;
}

namespace varnel::design {
class ElidedLabel;
}

namespace varnel::browser {

// A web page in a list (history, bookmarks, reading list): its site icon, its title on up to two lines,
// a meta line (site, note, time), and a trailing element.
class PageRow : public QWidget {
  Q_OBJECT

 public:
  struct Content {
    QString url;
    QString title;
    std::optional<foundation::Time> time;
    std::optional<QString> note;
    std::function<void()> onTap;
    std::function<void()> onLongPress;
    QWidget* trailing = nullptr;
  };

  PageRow(services::FaviconSource* icons, bool dark, Content content, QWidget* parent = nullptr);

  QString title() const;
  QString meta() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Content content_;
  design::ElidedLabel* title_;
  design::ElidedLabel* meta_;
  bool pressed_ = false;
  bool longPressed_ = false;
  class QTimer* longPress_;
};

}  // namespace varnel::browser
