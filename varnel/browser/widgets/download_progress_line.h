#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace varnel::browser {

// A thin progress bar in one colour: the share done, or a moving segment while the total is unknown.
// It animates only while it is shown.
class DownloadProgressLine : public QWidget {
  Q_OBJECT

 public:
  explicit DownloadProgressLine(QWidget* parent = nullptr);

  void setColor(const QColor& color);
  void setProgress(std::optional<double> progress);

  QSize sizeHint() const override { return {120, 3}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void updateAnimation();

  QColor color_;
  std::optional<double> progress_;
  QTimer tick_;
  int phase_ = 0;
};

}  // namespace varnel::browser
