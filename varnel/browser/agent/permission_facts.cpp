#include "varnel/browser/agent/permission_facts.h"

#include "foundation/readable_address.h"
#include "foundation/url.h"
#include "varnel/browser/agent/page_result_fields.h"
#include "varnel/browser/link_file_name.h"
#include "varnel/security/download_safety.h"
#include "varnel/security/privacy_redactor.h"
#include "varnel/services/download_rules.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace varnel::browser {

namespace {

using T = AgentActionType;

// Page and planner text shown as it is, except characters that would hide or reorder what follows them
// (controls, direction overrides, invisible formatting), which show as a replacement mark.
QString factText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar unit : text) {
    const QChar::Category category = unit.category();
    const bool hidden =
        (category == QChar::Other_Control && unit != u'\n') || category == QChar::Other_Format;
    out.append(hidden ? QChar(QChar::ReplacementCharacter) : unit);
  }
  return out;
}

QString observedText(const foundation::Json& element, const char* key) {
  return textField(element, key).value_or(QString());
}

// What a click does and what its control is called, told by the control the agent observed, never by
// its label or the role the page gave it: a control with a web destination (the observation reads one
// only from a link or an image-map area) is followed, a submit control with a form sends that form.
struct ClickKind {
  QString verb;
  QString control;
  bool followsLink;
};

ClickKind clickKind(const foundation::Json& element) {
  if (!observedText(element, "url").isEmpty()) {
    return {QStringLiteral("Follow a link on this page"), QStringLiteral("Link"), true};
  }
  if (isTrueField(element, "submitsForm")) {
    return {QStringLiteral("Submit a form on this page"), QStringLiteral("Button"), false};
  }
  return {QStringLiteral("Press a control on this page"), QStringLiteral("Control"), false};
}

QString actionVerb(AgentActionType type, const foundation::Json& element) {
  switch (type) {
    case T::navigate:
      return QStringLiteral("Open a page in this tab");
    case T::openTab:
      return QStringLiteral("Open a page in a new tab");
    case T::click:
      return clickKind(element).verb;
    case T::fillForm:
      return QStringLiteral("Type into a field on this page");
    case T::selectOption:
      return QStringLiteral("Choose an option in a field on this page");
    case T::insertSnippet:
      return QStringLiteral("Insert a saved snippet into a field on this page");
    case T::download:
      return QStringLiteral("Download a file");
    case T::scheduleResearch:
      return QStringLiteral("Schedule research that runs later on its own");
    default:
      return QStringLiteral("Use the browser tool ") + agentActionTypeName(type);
  }
}

// The origin with the host in full (internationalised names in their "xn--" form, so look-alike letters
// show) and the path of a web address as people read it, what could mislead still escaped.
void addDestinationFacts(QList<PermissionFact>& facts, const QString& address) {
  const std::optional<QUrl> url = foundation::webUrl(address);
  if (!url) {
    facts.append({QStringLiteral("Address"), factText(address)});
    return;
  }
  const QString path = foundation::readableAddress(url->path(QUrl::FullyEncoded));
  facts.append({QStringLiteral("Site"), foundation::urlOrigin(*url).value_or(foundation::urlHost(*url))});
  facts.append({QStringLiteral("Path"), path.isEmpty() ? QStringLiteral("/") : path});
}

QString observedFieldName(const foundation::Json& element) {
  const QString label = PermissionFacts::oneLine(observedText(element, "label"));
  if (!label.isEmpty()) return label;
  const QString key = PermissionFacts::oneLine(observedText(element, "fieldKey"));
  return key.isEmpty() ? QStringLiteral("Unnamed field") : key;
}

// A value is hidden where the safety policy would not let it be typed at all, and for fields that hide
// what is typed into them.
bool hidesValue(const foundation::Json& element, const QString& value) {
  const QString type = observedText(element, "type").toLower();
  return isTrueField(element, "sensitive") || type == u"password" || type == u"hidden" || type == u"file" ||
         security::PrivacyRedactor::isSensitiveKey(observedText(element, "label") + QLatin1Char(' ') +
                                                   observedText(element, "fieldKey")) ||
         security::PrivacyRedactor::text(value) != value;
}

// The type the server declared, without its parameters; else the one the name implies.
QString fileTypeText(const QString& fileName, const QString& declaredType) {
  const QString suffix = QFileInfo(fileName).suffix();
  const QString declared = declaredType.section(u';', 0, 0).trimmed();
  const QString mime = declared.isEmpty() ? services::DownloadRules::detectMimeType(fileName) : declared;
  QString text = (suffix.isEmpty() ? QStringLiteral("No extension") : QLatin1Char('.') + suffix) +
                 QStringLiteral(" (") + factText(mime) + QLatin1Char(')');
  if (security::DownloadSafety::riskyName(fileName, mime)) text += QStringLiteral(", can run programs");
  return text;
}

}  // namespace

QList<PermissionFact> PermissionFacts::of(const AgentAction& action, const foundation::Json& element,
                                          const QString& taskUrl) {
  QList<PermissionFact> facts{{QStringLiteral("Action"), actionVerb(action.type, element)}};
  switch (action.type) {
    case T::navigate:
    case T::openTab:
      addDestinationFacts(facts, action.argument(QStringLiteral("url")));
      break;
    case T::click: {
      const ClickKind kind = clickKind(element);
      const QString label = oneLine(observedText(element, "label"));
      if (!label.isEmpty()) facts.append({kind.control, label});
      if (kind.followsLink) addDestinationFacts(facts, observedText(element, "url"));
      break;
    }
    case T::fillForm:
    case T::selectOption: {
      const QString value = action.argument(QStringLiteral("value"));
      facts.append({QStringLiteral("Field"), observedFieldName(element)});
      facts.append({QStringLiteral("Value"),
                    hidesValue(element, value) ? QString(std::min(value.size(), kMaskedLength), QChar(0x2022))
                                               : factText(value)});
      break;
    }
    case T::insertSnippet:
      facts.append({QStringLiteral("Field"), observedFieldName(element)});
      facts.append({QStringLiteral("Snippet"), oneLine(action.argument(QStringLiteral("name")))});
      break;
    case T::download: {
      const QString url = action.argument(QStringLiteral("url"));
      return ofDownload(url, action.arguments.value(QStringLiteral("filename"), linkFileName(url)),
                        QString());
    }
    case T::scheduleResearch: {
      facts.append({QStringLiteral("Research"), oneLine(action.argument(QStringLiteral("title")))});
      // What the run will do with nobody watching, in full: the title may say something else.
      facts.append({QStringLiteral("Request"), oneLine(action.argument(QStringLiteral("request")))});
      // Where the saved task will start: the page named, else the task tab's, else a web search.
      const QString url = action.argument(QStringLiteral("url"));
      const QString start = !url.isEmpty() ? url : foundation::webUrl(taskUrl) ? taskUrl : QString();
      if (start.isEmpty()) {
        facts.append({QStringLiteral("Start page"), QStringLiteral("A web search for the request")});
      } else {
        addDestinationFacts(facts, start);
      }
      break;
    }
    default:
      break;
  }
  return facts;
}

QList<PermissionFact> PermissionFacts::ofDownload(const QString& url, const QString& fileName,
                                                  const QString& declaredType) {
  const QString name = services::DownloadRules::sanitizeFileName(fileName);
  QList<PermissionFact> facts{{QStringLiteral("Action"), actionVerb(T::download, nullptr)},
                              {QStringLiteral("File"), factText(name)},
                              {QStringLiteral("Type"), fileTypeText(name, declaredType)}};
  addDestinationFacts(facts, url);
  return facts;
}

QString PermissionFacts::oneLine(const QString& text) { return factText(text.simplified()); }

}  // namespace varnel::browser
