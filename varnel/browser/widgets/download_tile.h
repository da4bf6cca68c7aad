#pragma once

#include "varnel/browser/widgets/download_glyphs.h"

#include <QColor>
#include <QWidget>

namespace varnel::browser {

// The 42 x 46 tile in front of a download row: the accent colour faintly behind an image or a
// document glyph in the accent colour.
class DownloadTile : public QWidget {
  Q_OBJECT

 public:
  explicit DownloadTile(QWidget* parent = nullptr);

  void setLook(DownloadGlyph glyph, const QColor& accent);

  QSize sizeHint() const override { return {42, 46}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DownloadGlyph glyph_ = DownloadGlyph::document;
  QColor accent_;
};

}  // namespace varnel::browser
