#pragma once

#include "foundation/provider_container.h"
#include "varnel/services/search_measurement_service.h"
#include "varnel/services/search_measurement_settings.h"

#include <QString>

#include <memory>

namespace varnel::services {

// The two-letter country the user's region names; "ZZ" for any other region or none.
QString measurementCountry(const QString& region);

// The build's measurement settings; tests point them at a fake server.
extern const foundation::Provider<SearchMeasurementSettings> searchMeasurementSettingsProvider;
// The one measurement service, told about every change of the privacy switches, the engine, the active
// tab and the app's lifecycle.
extern const foundation::Provider<std::shared_ptr<SearchMeasurementService>> searchMeasurementProvider;

}  // namespace varnel::services
