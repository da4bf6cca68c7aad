#pragma once

#include "varnel/services/server_sent_event.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace varnel::services {

// Turns the bytes of an event-stream body, in pieces of any size, into events. Lines end at "\n",
// "\r\n" or a lone "\r", even when a piece ends between the two bytes of "\r\n"; each line must be
// strict UTF-8. One decoder serves one body.
class SseDecoder {
 public:
  // The data of one event may hold this many UTF-16 code units in total (joining line feeds not counted).
  // Each data line counts at least one, so that a flood of empty "data:" lines is bounded as well.
  static constexpr qsizetype kMaxEventCharacters = 1048576;
  // No single line, whatever its field, may grow past this: a line that never ends would otherwise
  // collect without bound. The margin leaves room for "data: " before the largest allowed value.
  static constexpr qsizetype kMaxLineCharacters = kMaxEventCharacters + 1024;
  // The message of the failure that ends a stream at either limit.
  static inline const QString kTooLarge = QStringLiteral("Cloud stream event is too large.");

  // The events that this piece of the body completes, in order. Raises foundation::FormatError for
  // malformed UTF-8 and for an event or line over its limit; events the piece completes before such a
  // fault are returned first, and the fault is raised by the next call.
  QList<ServerSentEvent> feed(QByteArrayView bytes);
  // The end of the body: the event still collecting, if it holds data.
  std::optional<ServerSentEvent> finish();

 private:
  void takeLines(QByteArrayView bytes, QList<ServerSentEvent>& events);
  void takeLine(QByteArrayView bytes, QList<ServerSentEvent>& events);
  void addPending(QByteArrayView bytes);
  std::optional<ServerSentEvent> dispatch();
  void raiseHeldFault();

  std::exception_ptr heldFault_;
  QByteArray pending_;
  qsizetype pendingCharacters_ = 0;
  bool skipLineFeed_ = false;
  // The data lines so far, joined as they arrive; unset until the first one.
  std::optional<QString> data_;
  qsizetype dataCharacters_ = 0;
  QString name_ = QStringLiteral("message");
};

}  // namespace varnel::services
