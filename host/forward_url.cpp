/*
 * Turns the arguments of a start into a single link, to open an address or to tell a sentence, and
 * checks whether a text fits into a hand-off message.
 */
#include "host/forward_url.h"

#include "foundation/start_address.h"
#include "host/utf8.h"

#include <QString>
#include <QStringList>

namespace host {

bool isHandOffText(std::string_view text) {
  return !text.empty() && text.size() <= kMaxHandOffTextBytes && text.find('\0') == std::string_view::npos &&
         isValidUtf8(text);
}

BrowserLink readStartRequest(const std::vector<std::string>& arguments) {
  // The check has to come before QString::fromStdString, which puts replacement characters in the
  // place of invalid bytes and so hides them.
  if (arguments.size() == 1 && !isValidUtf8(arguments.front())) {
    return {BrowserLink::Kind::tell, foundation::kAddressNotText.toStdString()};
  }
  QStringList texts;
  for (const std::string& argument : arguments) {
    texts.append(QString::fromStdString(argument));
  }
  const foundation::StartReading reading = foundation::readStartArguments(texts);
  if (reading.refusal) {
    return {BrowserLink::Kind::tell, reading.refusal->toStdString()};
  }
  return {BrowserLink::Kind::open, reading.address.value_or(QString()).toStdString()};
}

}  // namespace host
