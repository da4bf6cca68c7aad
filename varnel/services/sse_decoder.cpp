#include "varnel/services/sse_decoder.h"

#include "foundation/errors.h"
#include "foundation/utf8.h"

#include <algorithm>

namespace varnel::services {

namespace {

[[noreturn]] void tooLarge() { throw foundation::FormatError(SseDecoder::kTooLarge); }

// UTF-16 code units of valid UTF-8 bytes, counted without decoding: one per lead byte, two for the lead
// bytes of four-byte sequences. Malformed bytes are refused later, when the line is decoded.
qsizetype utf16Units(QByteArrayView bytes) {
  qsizetype units = 0;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    units += (byte & 0xC0) != 0x80 ? 1 : 0;
    units += byte >= 0xF0 ? 1 : 0;
  }
  return units;
}

// Strict UTF-8, with plain ASCII (nearly every line of JSON events) taken without a decoder.
QString decodeLine(QByteArrayView bytes) {
  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
  if (ascii) {
    return QString::fromLatin1(bytes);
  }
  std::optional<QString> decoded = foundation::decodeUtf8Strict(bytes);
  if (!decoded) {
    throw foundation::FormatError(QStringLiteral("The event stream is not valid UTF-8."));
  }
  return *std::move(decoded);
}

}  // namespace

QList<ServerSentEvent> SseDecoder::feed(QByteArrayView bytes) {
  raiseHeldFault();
  QList<ServerSentEvent> events;
  try {
    takeLines(bytes, events);
  } catch (const foundation::FormatError&) {
    // The events complete before the fault are the stream's as much as if they had come in an earlier
    // piece: hand them over and fail on the next read.
    if (events.isEmpty()) throw;
    heldFault_ = std::current_exception();
  }
  return events;
}

void SseDecoder::takeLines(QByteArrayView bytes, QList<ServerSentEvent>& events) {
  qsizetype start = 0;
  if (skipLineFeed_ && !bytes.isEmpty() && bytes.front() == '\n') {
    start = 1;
  }
  skipLineFeed_ = false;
  for (qsizetype i = start; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\n' && c != '\r') {
      continue;
    }
    const QByteArrayView segment = bytes.sliced(start, i - start);
    if (pending_.isEmpty()) {
      takeLine(segment, events);
    } else {
      pending_ += segment;
      takeLine(pending_, events);
      pending_.clear();
      pendingCharacters_ = 0;
    }
    if (c == '\r') {
      if (i + 1 < bytes.size()) {
        i += bytes[i + 1] == '\n' ? 1 : 0;
      } else {
        skipLineFeed_ = true;
      }
    }
    start = i + 1;
  }
  addPending(bytes.sliced(start));
}

void SseDecoder::raiseHeldFault() {
  if (heldFault_) std::rethrow_exception(std::exchange(heldFault_, nullptr));
}

std::optional<ServerSentEvent> SseDecoder::finish() {
  raiseHeldFault();
  if (!pending_.isEmpty()) {
    QList<ServerSentEvent> events;
    takeLine(std::exchange(pending_, {}), events);
    pendingCharacters_ = 0;
  }
  return dispatch();
}

void SseDecoder::addPending(QByteArrayView bytes) {
  if (bytes.isEmpty()) {
    return;
  }
  pendingCharacters_ += utf16Units(bytes);
  if (pendingCharacters_ > kMaxLineCharacters) {
    tooLarge();
  }
  pending_ += bytes;
}

void SseDecoder::takeLine(QByteArrayView bytes, QList<ServerSentEvent>& events) {
  if (bytes.isEmpty()) {
    if (auto event = dispatch()) {
      events.append(*std::move(event));
    }
    return;
  }
  const QString line = decodeLine(bytes);
  if (line.size() > kMaxLineCharacters) {
    tooLarge();
  }
  if (line.startsWith(QLatin1Char(':'))) {
    return;
  }
  const qsizetype colon = line.indexOf(QLatin1Char(':'));
  const QStringView field = colon < 0 ? QStringView(line) : QStringView(line).left(colon);
  QStringView value = colon < 0 ? QStringView() : QStringView(line).sliced(colon + 1);
  if (value.startsWith(QLatin1Char(' '))) {
    value = value.sliced(1);
  }
  if (field == u"event") {
    name_ = value.toString();
  } else if (field == u"data") {
    dataCharacters_ += std::max<qsizetype>(value.size(), 1);
    if (dataCharacters_ > kMaxEventCharacters) {
      tooLarge();
    }
    if (data_) {
      *data_ += QLatin1Char('\n');
      *data_ += value;
    } else {
      data_ = value.toString();
    }
  }
}

std::optional<ServerSentEvent> SseDecoder::dispatch() {
  std::optional<ServerSentEvent> event;
  if (data_) {
    event = ServerSentEvent{name_, *std::exchange(data_, std::nullopt)};
  }
  dataCharacters_ = 0;
  name_ = QStringLiteral("message");
  return event;
}

}  // namespace varnel::services
