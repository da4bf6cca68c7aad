#pragma once

#include "foundation/async/completion.h"
#include "foundation/preferences/json_preference_store.h"

#include <chrono>
#include <optional>

namespace foundation {

// The preference store for tests: the same typed behaviour as the file store, kept in memory.
// Writes can be made to fail (they still change memory, as the file store does when the disk
// refuses) or to answer late, for the failure and ordering paths of the modules above.
class MemoryPreferenceStore : public JsonPreferenceStore {
 public:
  void setFailWrites(bool fail) { failWrites_ = fail; }
  void setWriteDelay(std::chrono::milliseconds delay) { writeDelay_ = delay; }
  // Writes from now on do not answer until releaseWrites(), for the paths where the disk never answers.
  // Release them before the test ends: writes that are chained across stores wait behind them.
  void holdWrites();
  void releaseWrites();
  // Writes and removals asked for so far, whether they succeeded or not.
  int writeCount() const { return writeCount_; }
  // Stores a value of any JSON type, to give readers a damaged or unexpected value.
  void setRaw(const QString& key, nlohmann::ordered_json value) { values_.set(key, std::move(value)); }
  // The stored value of any JSON type, or nullptr when nothing is stored.
  const nlohmann::ordered_json* raw(const QString& key) const { return values_.find(key); }

 protected:
  QCoro::Task<bool> store(const QString& key, std::optional<nlohmann::ordered_json> value) override;
  QCoro::Task<bool> refuse() override;

 private:
  static QCoro::Task<bool> answer(bool ok, std::chrono::milliseconds delay,
                                  std::optional<async::Completion<bool>> hold);

  bool failWrites_ = false;
  std::chrono::milliseconds writeDelay_{0};
  std::optional<async::Completion<bool>> hold_;
  int writeCount_ = 0;
};

}  // namespace foundation
