#pragma once

#include "varnel/browser/widgets/page_kit/painted_icon.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace varnel::browser {

class VarnelPageHeader;

// A full page: a title bar, a header row with an icon tile and the subtitle when there is room, then
// the body; header and body in one centred column at most 1,040 pixels wide.
class BrowserPageScaffold : public QWidget {
  Q_OBJECT

 public:
  BrowserPageScaffold(const QString& title, const QString& subtitle, IconPainter icon, QWidget* body,
                      const QList<QWidget*>& actions = {}, QWidget* parent = nullptr);

  VarnelPageHeader* titleBar() const { return titleBar_; }
  QWidget* headerRow() const { return header_; }
  QWidget* body() const { return body_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void relayout();

  QString subtitle_;
  VarnelPageHeader* titleBar_;
  QWidget* column_;
  QWidget* header_;
  QHBoxLayout* headerLayout_;
  QWidget* body_;
};

}  // namespace varnel::browser
