#pragma once

#include <QString>
#include <QUrl>

namespace varnel::services {

// The origin of the Olvek cloud API, which also serves the identity endpoints. It is fixed when the
// program is built (the CMake value VARNEL_OLVEK_CLOUD_ORIGIN); an https origin, or http on a loopback
// host.
QUrl olvekCloudOrigin();
// The origin followed by `path` ("/v1/...").
QUrl olvekCloudUrl(const QString& path);
// False while the origin lies under the reserved ".invalid" domain, the default of a build made without
// a cloud of its own: nothing could answer there.
bool hasOlvekCloud();

// Points every cloud and identity request of the process at another origin while it lives (tests: a
// fake cloud on the loopback interface). Raises std::invalid_argument for an origin that is neither
// https nor http on a loopback host.
class OlvekCloudOriginOverride {
 public:
  explicit OlvekCloudOriginOverride(const QUrl& origin);
  ~OlvekCloudOriginOverride();
  OlvekCloudOriginOverride(const OlvekCloudOriginOverride&) = delete;
  OlvekCloudOriginOverride& operator=(const OlvekCloudOriginOverride&) = delete;

 private:
  QUrl previous_;
};

}  // namespace varnel::services
