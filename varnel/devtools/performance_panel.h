#pragma once

#include "varnel/devtools/navigation_timing.h"
#include "varnel/devtools/panel_services.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace varnel::design {
class IconButton;
}

namespace varnel::devtools {

class SwapArea;

// The Performance tab: the page's load phases from its navigation timing as bars, the time to the load
// event and, where the engine tells, the JavaScript heap.
class PerformancePanel : public QWidget {
  Q_OBJECT

 public:
  PerformancePanel(EvaluateJs evaluateJs, QWidget* parent = nullptr);

  void fetch();

  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  const QList<PhaseTiming>& phases() const { return phases_; }
  const std::optional<double>& loadMilliseconds() const { return load_; }
  design::IconButton* refreshButton() const { return refresh_; }
  // The lines of text the body shows, top to bottom.
  QStringList shownLines() const;

 private:
  QCoro::Task<> runFetch();
  void present();
  QWidget* buildBody();

  EvaluateJs evaluateJs_;
  bool loading_ = false;
  std::optional<QString> error_;
  QList<PhaseTiming> phases_;
  std::optional<double> load_;
  bool memoryAvailable_ = false;
  std::optional<qint64> used_;
  std::optional<qint64> total_;
  quint64 generation_ = 0;

  design::IconButton* refresh_;
  SwapArea* body_;
};

}  // namespace varnel::devtools
