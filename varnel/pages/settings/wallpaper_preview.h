#pragma once

#include <QImage>
#include <QWidget>

namespace varnel::pages {

// The new-tab background as the settings show it: the picture filling a rounded box 138 pixels tall,
// or the plain surface for the background without a picture.
class WallpaperPreview : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 138;

  // `assetPath` is empty for the background without a picture.
  explicit WallpaperPreview(QString assetPath, QWidget* parent = nullptr);

  const QString& assetPath() const { return assetPath_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString assetPath_;
  QImage picture_;
};

}  // namespace varnel::pages
