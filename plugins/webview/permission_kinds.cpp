#include "plugins/webview/permission_kinds.h"

namespace plugins::webview {

namespace {

constexpr int kMicrophone = 1;
constexpr int kCamera = 2;
constexpr int kGeoLocation = 3;
constexpr int kNotifications = 4;

}  // namespace

std::vector<int> permissionKindsFor(QWebEnginePage::Feature feature) {
  switch (feature) {
    case QWebEnginePage::MediaAudioCapture:
      return {kMicrophone};
    case QWebEnginePage::MediaVideoCapture:
      return {kCamera};
    case QWebEnginePage::MediaAudioVideoCapture:
      return {kMicrophone, kCamera};
    case QWebEnginePage::Geolocation:
      return {kGeoLocation};
    case QWebEnginePage::Notifications:
      return {kNotifications};
    case QWebEnginePage::MouseLock:
    case QWebEnginePage::DesktopVideoCapture:
    case QWebEnginePage::DesktopAudioVideoCapture:
      return {};
  }
  return {};
}

}  // namespace plugins::webview
