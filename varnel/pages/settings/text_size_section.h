#pragma once

#include "foundation/async/lifetime.h"
#include "varnel/pages/settings/settings_context.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QSlider;
class QAbstractButton;

namespace varnel::pages {

// The size of the interface text: a slider that previews while it is dragged and saves on release.
class TextSizeSection : public QWidget {
  Q_OBJECT

 public:
  TextSizeSection(SettingsContext context, QWidget* parent = nullptr);

  QSlider* slider() const { return slider_; }
  QLabel* percentLabel() const { return percent_; }
  QAbstractButton* resetButton() const { return reset_; }

 private:
  double savedScale() const;
  double shownScale() const { return pending_.value_or(savedScale()); }
  void showScale();
  QCoro::Task<> save(double value);

  SettingsContext context_;
  std::optional<double> pending_;
  QLabel* percent_;
  QSlider* slider_;
  QLabel* preview_;
  QAbstractButton* reset_;
  foundation::async::LifetimeGuard life_;
};

}  // namespace varnel::pages
