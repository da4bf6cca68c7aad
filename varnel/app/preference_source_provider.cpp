/*
 * Provides a preference store source made from the address of PreferenceStore::instance, without
 * calling that function here.
 */
#include "varnel/app/preference_source_provider.h"

namespace varnel::app {

const foundation::Provider<foundation::PreferenceStore::Source> preferenceSourceProvider(
    QStringLiteral("preferenceSourceProvider"), [](foundation::Ref&) {
      return foundation::PreferenceStore::Source(&foundation::PreferenceStore::instance);
    });

}  // namespace varnel::app
