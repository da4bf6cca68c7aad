#pragma once

#include "foundation/subscription.h"
#include "varnel_core/agent_state.h"

#include <QAbstractButton>

#include <functional>
#include <memory>

class QLabel;

namespace varnel::app {
class AgentNotifier;
}

namespace varnel::design {
class ElidedLabel;
}

namespace varnel::browser {

// "Your work": the agent's task and where it stands, under its heading, while the agent has a task.
// A press leads to the assistant, where the task is shown.
class YourWorkCard : public QWidget {
  Q_OBJECT

 public:
  YourWorkCard(std::shared_ptr<app::AgentNotifier> agent, std::function<void()> open,
               QWidget* parent = nullptr);

  QString requestText() const;
  QString statusText() const;
  QAbstractButton* card() const { return card_; }

 private:
  void apply(const AgentState& state);

  std::shared_ptr<app::AgentNotifier> agent_;
  QAbstractButton* card_;
  design::ElidedLabel* request_;
  QLabel* status_;
  foundation::Subscription subscription_;
};

}  // namespace varnel::browser
