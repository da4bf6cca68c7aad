/*
 * Parses page messages while keeping a count of the text not yet handed on. Each accepted message
 * adds its length to the count and is queued for parsing; the queue's callback takes the same
 * length off and delivers the result.
 */
#include "webview_windows/page_message_reader.h"

#include "foundation/errors.h"
#include "foundation/json.h"

#include <QDebug>

#include <utility>

namespace webview_windows {

namespace {

// Pages post messages with a few known keys; one with thousands is refused before it is built.
PageMessageReader::Read readMessageText(const QString& text) {
  try {
    return foundation::parseJsonTolerant(text, foundation::kMessageLimits);
  } catch (const foundation::UserError& error) {
    // A refusal is returned as an ordinary result, so it keeps its place among the messages.
    return error.message();
  }
}

}  // namespace

PageMessageReader::PageMessageReader(Deliver deliver)
    : deliver_(std::move(deliver)),
      reads_(
          [this](Entry entry) {
            waitingLength_ -= entry.length;
            deliver_(std::move(entry.read));
          },
          QStringLiteral("Reading a page's message")) {}

void PageMessageReader::read(const QString& text) {
  if (waitingLength_ + text.size() > kMaxWaitingLength) {
    if (!warned_) {
      warned_ = true;
      qWarning() << "A page's messages came faster than they could be read; the rest is dropped.";
    }
    return;
  }
  waitingLength_ += text.size();
  // The task captures its own copy of the text and nothing of the reader, as it may run on a
  // worker thread.
  reads_.add([text] { return Entry{readMessageText(text), text.size()}; }, text.size() > kReadAtOnceLength);
}

}  // namespace webview_windows
