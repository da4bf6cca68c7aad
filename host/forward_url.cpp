#include "host/forward_url.h"

#include "foundation/start_address.h"
#include "foundation/url.h"
#include "host/utf8.h"

#include <QString>

#include <optional>

namespace host {

bool isHandOffText(std::string_view text) {
  return !text.empty() && text.size() <= kMaxHandOffTextBytes && text.find('\0') == std::string_view::npos &&
         isValidUtf8(text);
}

StartRequest readStartRequest(const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) {
    return {};
  }
  const std::optional<QString> address = foundation::startAddress(QString::fromStdString(arguments.front()));
  if (!address) {
    return {};
  }
  StartRequest request;
  const std::string text = address->toStdString();
  if (isHandOffText(text)) {
    request.handOff = text;
  }
  if (!foundation::webUrl(*address)) {
    request.refusal = foundation::notOpenedSentence(*address).toStdString();
  }
  return request;
}

}  // namespace host
