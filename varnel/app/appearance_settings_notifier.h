#pragma once

#include "foundation/async/shared_task.h"
#include "foundation/async/write_chain.h"
#include "foundation/preferences/preference_store.h"
#include "foundation/provider_container.h"
#include "foundation/state_holder.h"
#include "varnel/app/appearance_settings.h"

#include <QCoroTask>

#include <memory>

namespace varnel::app {

// The accent colour and text scale, kept straight in the preference store. Changes run one after
// another in call order, each after the first load and built from the value the one before it left;
// the shown value changes only once the store has the change.
class AppearanceSettingsNotifier : public foundation::StateHolder<AppearanceSettings> {
 public:
  static constexpr const char* kAccentKey = "varnel_appearance_accent_v1";
  static constexpr const char* kTextScaleKey = "varnel_appearance_text_scale_v1";

  // The shared preference store unless a source is given.
  explicit AppearanceSettingsNotifier(foundation::PreferenceStore::Source source = {});
  ~AppearanceSettingsNotifier() override;

  // Completes when the first load has finished; raises its failure.
  QCoro::Task<void> ready() const { return loaded_.wait(); }

  // Raises FormatError "Choose an available accent." for a colour outside the six, before anything is
  // queued; StateError "Accent color could not be saved." when the store refuses.
  QCoro::Task<void> setAccent(quint32 accent);
  // Clamped to the allowed range. Raises FormatError for a value that is not finite, before anything
  // is queued; StateError "Text size could not be saved." when the store refuses.
  QCoro::Task<void> setTextScale(double scale);
  // Both defaults, the accent first.
  QCoro::Task<void> reset();

 private:
  struct Life;

  QCoro::Task<void> queue(AppearanceSettings::Changes changes);
  static QCoro::Task<void> runLoad(std::shared_ptr<Life> life);
  static QCoro::Task<void> runChange(std::shared_ptr<Life> life, foundation::async::SharedTask<> loaded,
                                     AppearanceSettings::Changes changes);

  std::shared_ptr<Life> life_;
  foundation::async::SharedTask<> loaded_;
  foundation::async::WriteChain writes_;
};

extern const foundation::Provider<std::shared_ptr<AppearanceSettingsNotifier>> appearanceSettingsProvider;

}  // namespace varnel::app
