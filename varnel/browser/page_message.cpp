#include "varnel/browser/page_message.h"

#include "foundation/base64.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/regex.h"

#include <QList>
#include <QStringView>

namespace varnel::browser {

namespace {

// Strings at least this long are taken out of the text before it is parsed (see SplicedJson).
constexpr qsizetype kSpliceFrom = 65'536;

bool plainAscii(char16_t unit) { return unit >= 0x20 && unit < 0x7f && unit != u'"' && unit != u'\\'; }

// A message's JSON text with its long strings of plain ASCII (no escapes) taken out and each replaced
// by a short stand-in, "\u0000" and its index. A page's file arrives as one string of up to 25 million
// characters, which the JSON parser would copy and check character by character for well over a
// second; cut out, it stays a view of the message the page sent, and the parser sees a few hundred
// characters. Other strings and everything around them go through the parser as they are.
struct SplicedJson {
  QString skeleton;
  QList<QStringView> strings;

  // A message that came as a value: nothing was cut out of it.
  SplicedJson() = default;

  explicit SplicedJson(const QString& text) {
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype length = text.size();
    qsizetype copied = 0;
    qsizetype at = 0;
    while (at < length) {
      if (units[at] != u'"') {
        ++at;
        continue;
      }
      qsizetype end = at + 1;
      bool plain = true;
      while (end < length && units[end] != u'"') {
        if (units[end] == u'\\') {
          plain = false;
          end += 2;
          continue;
        }
        plain = plain && plainAscii(units[end]);
        ++end;
      }
      if (end >= length) break;
      if (plain && end - at - 1 >= kSpliceFrom) {
        skeleton.append(QStringView(units + copied, at - copied));
        skeleton.append(QStringLiteral("\"\\u0000%1\"").arg(strings.size()));
        strings.append(QStringView(units + at + 1, end - at - 1));
        copied = end + 1;
      }
      at = end + 1;
    }
    if (strings.isEmpty()) {
      skeleton = text;
    } else {
      skeleton.append(QStringView(units + copied, length - copied));
    }
  }

  // The string under `key`, taken back from the message where it was cut out; nothing when the key is
  // missing or holds no string. `owned` keeps a string the parser made.
  std::optional<QStringView> view(const foundation::Json& object, const char* key, QString& owned) const {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    owned = foundation::toQString(*found);
    if (owned.size() > 1 && owned.front() == QChar(0)) {
      bool ok = false;
      const qsizetype index = owned.mid(1).toLongLong(&ok);
      if (ok && index >= 0 && index < strings.size()) return strings.at(index);
    }
    return QStringView(owned);
  }

  std::optional<QString> text(const foundation::Json& object, const char* key) const {
    QString owned;
    const std::optional<QStringView> found = view(object, key, owned);
    if (!found) return std::nullopt;
    return found->data() == owned.data() ? owned : found->toString();
  }
};

ContextMenuType typeNamed(const std::optional<QString>& type) {
  if (type == u"image") return ContextMenuType::image;
  if (type == u"video") return ContextMenuType::video;
  if (type == u"text") return ContextMenuType::text;
  if (type == u"link") return ContextMenuType::link;
  return ContextMenuType::page;
}

PageMessage::Content readFile(const SplicedJson& json, const foundation::Json& object) {
  // Not shared: messages are read on several threads at once.
  const foundation::Regex header(QStringLiteral("^data:[a-zA-Z0-9.+-]+/[a-zA-Z0-9.+-]+;base64,$"));
  QString owned;
  const std::optional<QStringView> dataUrl = json.view(object, "dataUrl", owned);
  if (!dataUrl || dataUrl->size() > PageMessage::kMaxDataUrlLength) return {};
  const qsizetype comma = dataUrl->indexOf(u',');
  if (comma < 0 || !header.test(dataUrl->left(comma + 1).toString())) return {};
  std::optional<QByteArray> bytes = foundation::decodeBase64Strict(dataUrl->mid(comma + 1));
  if (!bytes) return {};
  PageFile file;
  file.bytes = std::move(*bytes);
  file.fileName = json.text(object, "suggestedFileName").value_or(QStringLiteral("download"));
  file.mimeType = json.text(object, "mimeType").value_or(QStringLiteral("application/octet-stream"));
  return file;
}

PageMessage::Content readObject(const SplicedJson& json, const foundation::Json& object) {
  const std::optional<QString> type = json.text(object, "type");
  if (type == u"download_trigger") return {};
  if (type == u"blob_download") return readFile(json, object);

  ContextReport report;
  report.type = typeNamed(type);
  report.title = json.text(object, "title");
  report.url = json.text(object, "url");
  report.imageUrl = json.text(object, "imageUrl");
  if (report.type == ContextMenuType::text || report.type == ContextMenuType::page) {
    report.selectedText = json.text(object, "selectedText");
  }
  return report;
}

}  // namespace

PageMessage::Content PageMessage::read(const foundation::Json& message) {
  if (message.is_string()) return read(foundation::toQString(message));
  if (!message.is_object()) return {};
  return readObject(SplicedJson(), message);
}

PageMessage::Content PageMessage::read(const QString& text) {
  if (text.size() > kMaxMessageLength) return {};
  const SplicedJson json(text);
  foundation::Json object;
  try {
    object = foundation::parseJsonTolerant(json.skeleton, foundation::kMessageLimits);
  } catch (const foundation::FormatError&) {
    return {};
  }
  if (!object.is_object()) return {};
  return readObject(json, object);
}

qsizetype PageMessage::readingLength(const foundation::Json& message) {
  if (message.is_string()) return static_cast<qsizetype>(message.get_ref<const std::string&>().size());
  if (!message.is_object()) return 0;
  qsizetype length = 0;
  for (const auto& [key, value] : message.items()) {
    if (value.is_string()) length += static_cast<qsizetype>(value.get_ref<const std::string&>().size());
  }
  return length;
}

}  // namespace varnel::browser
