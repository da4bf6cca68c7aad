#include "host/forward_url.h"

#include "foundation/url.h"
#include "host/utf8.h"

#include <QString>

#include <algorithm>
#include <cctype>

namespace host {

namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

bool isRefusedByte(unsigned char byte) {
  return byte <= 0x20 || byte == 0x22 || byte == 0x5C || byte == 0x7F;
}

}  // namespace

bool isForwardableUrl(std::string_view url) {
  if (url.empty() || url.size() > kMaxForwardUrlBytes) {
    return false;
  }
  if (!startsWithIgnoringCase(url, "https://") && !startsWithIgnoringCase(url, "http://")) {
    return false;
  }
  if (std::any_of(url.begin(), url.end(),
                  [](char byte) { return isRefusedByte(static_cast<unsigned char>(byte)); })) {
    return false;
  }
  if (!isValidUtf8(url)) {
    return false;
  }
  // The address must also be one a tab would open, or the running instance would accept it and open
  // nothing.
  return foundation::webUrl(QString::fromUtf8(url.data(), qsizetype(url.size()))).has_value();
}

std::string chooseForwardUrl(const std::vector<std::string>& arguments) {
  if (arguments.size() == 1 && isForwardableUrl(arguments.front())) {
    return arguments.front();
  }
  return {};
}

}  // namespace host
