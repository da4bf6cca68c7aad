/*
 * Turns a JSON value into readable text by walking it recursively and appending to one growing
 * string. Floating-point numbers take a separate path that lays out their digits by hand, while
 * integers are printed directly. The two field readers look up a key first, so a missing field
 * gives an empty text or false instead of an error.
 */
#include "varnel/browser/script_value_text.h"

#include <QLocale>

#include <cmath>

namespace varnel::browser {

namespace {

// Strings are added without quotes or escapes, even inside lists and maps, so the result can't be
// parsed back: a list of "a, b" and a list of "a" and "b" both give [a, b].
void append(QString& out, const foundation::Json& value) {
  switch (value.type()) {
    case foundation::Json::value_t::null:
    case foundation::Json::value_t::discarded:
      out += QStringLiteral("null");
      return;
    case foundation::Json::value_t::string:
      out += foundation::toQString(value);
      return;
    case foundation::Json::value_t::boolean:
      out += value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
      return;
    case foundation::Json::value_t::number_integer:
      out += QString::number(value.get<qint64>());
      return;
    case foundation::Json::value_t::number_unsigned:
      out += QString::number(value.get<quint64>());
      return;
    case foundation::Json::value_t::number_float:
      out += scriptNumberText(value.get<double>());
      return;
    case foundation::Json::value_t::binary:
      // The bytes are dropped: binary data of any length reads as an empty list.
      out += QStringLiteral("[]");
      return;
    case foundation::Json::value_t::array: {
      out += u'[';
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += QStringLiteral(", ");
        first = false;
        append(out, item);
      }
      out += u']';
      return;
    }
    case foundation::Json::value_t::object: {
      out += u'{';
      bool first = true;
      for (const auto& [key, item] : value.items()) {
        if (!first) out += QStringLiteral(", ");
        first = false;
        out += QString::fromStdString(key);
        out += QStringLiteral(": ");
        append(out, item);
      }
      out += u'}';
      return;
    }
  }
}

}  // namespace

QString scriptNumberText(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  // Negative zero equals zero, so only the sign bit tells them apart. Zero and the non-finite
  // values leave before the digit layout below.
  if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
  // The shortest digits that read back the same, as "d.ddde±x", laid out again by the exponent.
  const QString scientific = QString::number(value, 'e', QLocale::FloatingPointShortest);
  const qsizetype e = scientific.indexOf(u'e');
  const bool negative = scientific.startsWith(u'-');
  QString digits = scientific.mid(negative ? 1 : 0, e - (negative ? 1 : 0));
  // Without the point, 1234.5 leaves the digits 12345 and the exponent 3, which says where the
  // point goes back.
  digits.remove(u'.');
  const int exponent = scientific.mid(e + 1).toInt();
  QString text;
  if (exponent >= 21 || exponent < -6) {
    text = digits.left(1);
    if (digits.size() > 1) text += u'.' + digits.mid(1);
    text += u'e' + QString(exponent >= 0 ? QStringLiteral("+") : QString()) + QString::number(exponent);
  } else if (exponent < 0) {
    // For 0.00012 the digits are 12 and the exponent is -4, so three zeros go between the point
    // and the digits.
    text = QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
  } else if (digits.size() <= exponent + 1) {
    // For 1500 the digits 15 and exponent 3 need two padding zeros, giving 1500.0.
    text = digits + QString(exponent + 1 - digits.size(), u'0') + QStringLiteral(".0");
  } else {
    text = digits.left(exponent + 1) + u'.' + digits.mid(exponent + 1);
  }
  return negative ? u'-' + text : text;
}

QString scriptValueText(const foundation::Json& value) {
  QString out;
  append(out, value);
  return out;
}

// A field holding an empty string gives the same result as a missing one, so callers can't tell
// them apart.
QString scriptFieldText(const foundation::Json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() || found->is_null() ? QString() : scriptValueText(*found);
}

// The type is checked before the value is read, so the number 1 or the string "true" counts as
// false.
bool scriptFlag(const foundation::Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace varnel::browser
