/*
 * Turns the host and port text of a web address into the form browsers use. A host is
 * percent-decoded once, checked for forbidden characters, converted to lower-case ASCII and only
 * then tested for a numeric last label, which decides whether it must parse as IPv4. The order
 * matters, since each step relies on what the one before it produced. The port is read on its own.
 */
#include "foundation/web_host.h"

#include "foundation/url.h"

#include <QStringList>
#include <QUrl>

namespace foundation {

namespace {

constexpr quint64 kIpv4Limit = 0xFFFFFFFFull;

// The value of an ASCII digit in the given base, or -1.
int digitValue(QChar c, int base) {
  const char16_t u = c.unicode();
  int value = -1;
  if (u >= '0' && u <= '9') value = u - '0';
  if (u >= 'a' && u <= 'f') value = u - 'a' + 10;
  if (u >= 'A' && u <= 'F') value = u - 'A' + 10;
  return value < base ? value : -1;
}

bool isDigits(QStringView text, int base) {
  for (const QChar c : text) {
    if (digitValue(c, base) < 0) return false;
  }
  return true;
}

// One part of an IPv4 address: decimal, octal after a leading "0", hexadecimal after "0x". Values past
// 32 bits are refused as they are read, so no length of digits can wrap.
std::optional<quint64> ipv4Number(QStringView part) {
  if (part.isEmpty()) return std::nullopt;
  int base = 10;
  if (part.size() >= 2 && part[0] == u'0' && (part[1] == u'x' || part[1] == u'X')) {
    base = 16;
    part = part.mid(2);
  } else if (part.size() >= 2 && part[0] == u'0') {
    // "0177" is read as octal 177, which is 127, while "09" fails because 9 is no octal digit; a
    // lone "0" stays decimal.
    base = 8;
    part = part.mid(1);
  }
  if (!isDigits(part, base)) return std::nullopt;
  quint64 value = 0;
  for (const QChar c : part) {
    value = value * base + static_cast<quint64>(digitValue(c, base));
    if (value > kIpv4Limit) return std::nullopt;
  }
  return value;
}

QStringList labelsWithoutTrailingDot(const QString& host) {
  QStringList labels = host.split(QLatin1Char('.'));
  // One trailing dot is dropped, so "1.2.3.4." has four parts; a lone empty label stays, so
  // callers can take last().
  if (labels.size() > 1 && labels.last().isEmpty()) labels.removeLast();
  return labels;
}

bool endsInNumber(const QString& host) {
  const QString last = labelsWithoutTrailingDot(host).last();
  // Decimal digits suffice even where the octal reading fails later: "foo.09" must reach readIpv4
  // and be refused there, not pass as a name.
  if (!last.isEmpty() && isDigits(last, 10)) return true;
  return last.startsWith(u"0x") && isDigits(QStringView(last).mid(2), 16);
}

std::optional<QString> readIpv4(const QString& host) {
  const QStringList parts = labelsWithoutTrailingDot(host);
  if (parts.size() > 4) return std::nullopt;
  quint64 address = 0;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const std::optional<quint64> number = ipv4Number(parts[i]);
    if (!number) return std::nullopt;
    const bool last = i == parts.size() - 1;
    // The last part fills every byte the earlier parts left.
    const int bytes = last ? static_cast<int>(5 - parts.size()) : 1;
    // "0x7f.1" has two parts, so the last may fill 5 - 2 = 3 bytes: 127 << 24 | 1 gives 127.0.0.1.
    // A part too big for its bytes, such as 256 in "256.1", refuses the host.
    if (*number >> (8 * bytes)) return std::nullopt;
    address = last ? (address << (8 * bytes)) | *number : (address << 8) | *number;
  }
  return QStringLiteral("%1.%2.%3.%4")
      .arg(address >> 24 & 0xFF)
      .arg(address >> 16 & 0xFF)
      .arg(address >> 8 & 0xFF)
      .arg(address & 0xFF);
}

// Characters no host may hold once its escapes are decoded.
bool hasForbiddenCharacter(const QString& host) {
  static const QString kForbidden = QStringLiteral(" #%/:<>?@[\\]^|");
  for (const QChar c : host) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || kForbidden.contains(c)) return true;
  }
  return false;
}

}  // namespace

std::optional<QString> readWebHost(const QString& host) {
  const std::optional<QString> decoded = decodeUriComponentStrict(host);
  // Decoding happens only once, so "%2531" becomes "%31" and is refused for its "%".
  if (!decoded || decoded->isEmpty() || hasForbiddenCharacter(*decoded)) return std::nullopt;
  const QString ascii = QString::fromLatin1(QUrl::toAce(*decoded)).toLower();
  if (ascii.isEmpty()) return std::nullopt;
  if (endsInNumber(ascii)) return readIpv4(ascii);
  return ascii;
}

std::optional<int> readWebPort(const QString& port) {
  if (port.isEmpty()) return -1;
  if (!isDigits(port, 10)) return std::nullopt;
  int value = 0;
  for (const QChar c : port) {
    value = value * 10 + digitValue(c, 10);
    // Checked after each digit, so value cannot overflow however long the text is.
    if (value > 65535) return std::nullopt;
  }
  return value;
}

}  // namespace foundation
