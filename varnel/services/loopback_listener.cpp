/*
 * Decides whether a connection to a local port may proceed by finding out which user owns the
 * listening sockets. The URL check lets other hosts through and passes local ports to the given
 * callback. The ownership check reads the kernel's IPv4 and IPv6 socket tables and scans both with
 * one shared count, so that finding no listener at all also means refusal.
 */
#include "varnel/services/loopback_listener.h"

#include "foundation/url.h"
#include "varnel/services/loopback_host.h"

#include <QFile>
#include <QList>

#include <optional>

#include <unistd.h>

namespace varnel::services {

namespace {

constexpr QByteArrayView kListenState = "0A";

// Local addresses as the kernel writes them (hex, each 32-bit word in host order) that take
// connections made to 127.0.0.1 or ::1: 127.0.0.0/8, the wildcards, ::1 and IPv4-mapped loopback.
bool acceptsLoopback(QByteArrayView address) {
  if (address.size() == 8) {
    return address == "00000000" || address.endsWith("7F");
  }
  if (address.size() != 32) {
    return false;
  }
  // The first three words tell the kinds apart: all zero for "::" and "::1", FFFF in the third for
  // IPv4-mapped addresses, whose last word is then judged like an IPv4 one.
  const QByteArrayView prefix = address.first(24);
  const QByteArrayView last = address.sliced(24);
  if (prefix == "000000000000000000000000") {
    return last == "00000000" || last == "01000000";
  }
  return prefix == "0000000000000000FFFF0000" && (last == "00000000" || last.endsWith("7F"));
}

// Answers whether the table names no loopback listener of the port owned by someone else, and counts
// the ones it found.
bool checkTable(const QByteArray& table, quint16 port, uint uid, int& found) {
  // Ports are written as four upper-case hex digits, so 8080 is compared as "1F90" and 80 as
  // "0050".
  const QByteArray portText = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
  const QList<QByteArray> lines = table.split('\n');
  // Row 0 holds the column headings.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    // Once blanks are collapsed, field 1 is the local address and port, field 3 the state and
    // field 7 the owner's uid.
    const QList<QByteArray> fields = lines[i].simplified().split(' ');
    if (fields.size() < 8 || fields[3] != kListenState) {
      continue;
    }
    const qsizetype colon = fields[1].lastIndexOf(':');
    if (colon < 0 || fields[1].sliced(colon + 1) != portText || !acceptsLoopback(fields[1].first(colon))) {
      continue;
    }
    bool ok = false;
    const uint owner = fields[7].toUInt(&ok);
    // An owner that cannot be read counts as someone else, and one such listener settles the
    // answer whatever the other rows say.
    if (!ok || (owner != uid && owner != 0)) {
      return false;
    }
    ++found;
  }
  return true;
}

// A table that cannot be opened reads as empty and so adds no listener to the count.
QByteArray readTable(const char* path) {
  QFile file(QString::fromLatin1(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

bool LoopbackListener::admits(const QUrl& url, const PortCheck& check) {
  if (!namesThisMachine(foundation::urlHost(url))) return true;
  const std::optional<int> port = foundation::effectivePort(url);
  // A local URL without a known port is refused without asking `check`.
  return port && check(static_cast<quint16>(*port));
}

bool LoopbackListener::isOwnedBy(const QByteArray& tcp, const QByteArray& tcp6, quint16 port, uint uid) {
  int found = 0;
  // The order matters: `found` is complete only after both tables have been scanned.
  return checkTable(tcp, port, uid, found) && checkTable(tcp6, port, uid, found) && found > 0;
}

bool LoopbackListener::isOwnedBy(quint16 port, uint uid) {
  return isOwnedBy(readTable("/proc/net/tcp"), readTable("/proc/net/tcp6"), port, uid);
}

bool LoopbackListener::isOwnedByCurrentUser(quint16 port) { return isOwnedBy(port, ::getuid()); }

}  // namespace varnel::services
