#pragma once

#include <QString>

#include <chrono>

namespace varnel::services {

// What the build fixes about search measurement; tests point the endpoint at a fake server.
struct SearchMeasurementSettings {
  QString endpoint;
  QString platform;
  QString channel;
  QString appVersion;
  std::chrono::milliseconds firstSendDelay{10'000};
  std::chrono::milliseconds requestLimit{12'000};

  // The values this program was built with (CMake's VARNEL_MEASUREMENT_* settings).
  static SearchMeasurementSettings build();
  // The endpoint is an https origin, or http on a loopback host, with nothing after the host and port.
  bool hasValidOrigin() const;
  bool configured() const;
  // The preference key of the queue document, named after the endpoint.
  QString queueKey() const;
};

}  // namespace varnel::services
