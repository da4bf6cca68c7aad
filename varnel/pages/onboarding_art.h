#pragma once

#include <QPixmap>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace varnel::pages {

// The orbit behind the onboarding art: a soft glow, three tilted rings and three dots. The dark
// variant uses lighter tints.
void paintOrbit(QPainter& painter, const QRectF& box, bool dark);

// The decorative picture of each onboarding step, `size` pixels tall and 1.28 times as wide: the
// product's logo on the first step, a preview card on the others. Screen readers skip it.
class OnboardingArt : public QWidget {
  Q_OBJECT

 public:
  explicit OnboardingArt(QWidget* parent = nullptr);

  void setStep(int step);
  void setArtSize(double size);
  double artSize() const { return size_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool isDark() const;
  void paintLogoTile(QPainter& painter, const QRectF& box) const;
  void paintPreviewCard(QPainter& painter, const QRectF& box) const;

  int step_ = 0;
  double size_ = 260;
  // The orbit is redrawn only when the size or the brightness changes.
  QPixmap orbit_;
  bool orbitDark_ = false;
};

}  // namespace varnel::pages
