#pragma once

#include <QString>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace varnel::browser {

// The large waiting indicator of an empty conversation: a turning ring over its label, fading in and
// out while shown.
class PhaseSpinner : public QWidget {
  Q_OBJECT

 public:
  explicit PhaseSpinner(const QString& label, QWidget* parent = nullptr);

  bool isAnimating() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QGraphicsOpacityEffect* fade_;
  QVariantAnimation* pulse_;
};

}  // namespace varnel::browser
