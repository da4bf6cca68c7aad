#pragma once

#include "varnel_platform/save_file_chooser.h"

#include <QList>

namespace varnel::platform {

// Answers every request with a fixed path (or a cancel) and records the requests.
class FakeSaveFileChooser final : public SaveFileChooser {
 public:
  explicit FakeSaveFileChooser(std::optional<QString> answer = std::nullopt) : answer_(std::move(answer)) {}

  QCoro::Task<std::optional<QString>> chooseSaveFile(SaveFileRequest request) override;

  void setAnswer(std::optional<QString> answer) { answer_ = std::move(answer); }
  const QList<SaveFileRequest>& requests() const { return requests_; }

 private:
  std::optional<QString> answer_;
  QList<SaveFileRequest> requests_;
};

}  // namespace varnel::platform
