#include "varnel/security/ai_data_guard.h"

#include "foundation/regex.h"
#include "varnel/security/ai_privacy_exception.h"
#include "varnel/security/privacy_redactor.h"
#include "varnel/storage/local_store.h"

#include <QSet>

namespace varnel::security {

namespace {

using foundation::Json;

const QString kDocumentsOff = QStringLiteral("Document sharing is disabled in Privacy Center.");

// Keys compare without "_" and "-" and without regard to case, so "page_content", "pageContent" and
// "Page-Content" are one key.
QString normalizedKey(const std::string& key) {
  QString text = QString::fromStdString(key).toLower();
  text.remove(QLatin1Char('_')).remove(QLatin1Char('-'));
  return text;
}

const QSet<QString>& pageKeys() {
  static const QSet<QString> keys{
      QStringLiteral("pagecontent"), QStringLiteral("taburl"),      QStringLiteral("tabtitle"),
      QStringLiteral("pageurl"),     QStringLiteral("pagetitle"),   QStringLiteral("untrustedpagecontent"),
      QStringLiteral("pagecontext"), QStringLiteral("observation"), QStringLiteral("injectionwarnings")};
  return keys;
}

const QSet<QString>& browsingKeys() {
  static const QSet<QString> keys{QStringLiteral("multitabs"),
                                  QStringLiteral("selectedtabs"),
                                  QStringLiteral("browsingcontext"),
                                  QStringLiteral("historyforapi"),
                                  QStringLiteral("selectedtabevidence"),
                                  QStringLiteral("tabs"),
                                  QStringLiteral("downloads"),
                                  QStringLiteral("profiles"),
                                  QStringLiteral("drafts"),
                                  QStringLiteral("snippets"),
                                  QStringLiteral("workflows"),
                                  QStringLiteral("watches"),
                                  QStringLiteral("reminders"),
                                  QStringLiteral("researchtasks"),
                                  QStringLiteral("handoffs")};
  return keys;
}

bool withheld(const PrivacySettings& settings, const std::string& key) {
  const QString normalized = normalizedKey(key);
  return (!settings.sharePageContext && pageKeys().contains(normalized)) ||
         (!settings.shareBrowsingContext && browsingKeys().contains(normalized)) ||
         (!settings.shareSelectedText && normalized == u"selectedtext");
}

bool looksLikeJson(const QString& text) {
  for (const QChar c : text) {
    if (!c.isSpace()) {
      return c == u'{' || c == u'[';
    }
  }
  return false;
}

Json filter(const PrivacySettings& settings, const Json& value, int depth) {
  if (depth > AiDataGuard::kMaxDepth) {
    throw AiPrivacyException(QStringLiteral("AI context exceeded its nesting limit."));
  }
  if (value.is_object()) {
    Json result = Json::object();
    for (const auto& [key, item] : value.items()) {
      if (!withheld(settings, key)) {
        result[key] = filter(settings, item, depth + 1);
      }
    }
    return result;
  }
  if (value.is_array()) {
    Json result = Json::array();
    for (std::size_t i = 0; i < value.size() && i < AiDataGuard::kMaxListItems; ++i) {
      result.push_back(filter(settings, value[i], depth + 1));
    }
    return result;
  }
  if (value.is_string()) {
    const QString text = foundation::toQString(value);
    if (text.size() <= AiDataGuard::kMaxEmbeddedJson && looksLikeJson(text)) {
      Json embedded;
      try {
        embedded = foundation::parseJson(text);
      } catch (const foundation::FormatError&) {
        return value;
      }
      if (embedded.is_object() || embedded.is_array()) {
        return foundation::jsonString(foundation::dumpJson(filter(settings, embedded, depth + 1)));
      }
    }
  }
  return value;
}

// The planner's own attachments, which describe the task rather than carry the user's files.
bool isPlannerAttachment(const QString& name) {
  static const foundation::Regex toolCatalog(QStringLiteral("^Browser tool catalog [1-9]\\d*$"));
  return name == u"Browser task specification" || name == u"Prior action results" ||
         name == u"User-selected tab evidence" || toolCatalog.test(name);
}

QString attachmentName(const Json& item) {
  const auto name = item.find("name");
  if (name == item.end() || name->is_null()) {
    return {};
  }
  return name->is_string() ? foundation::toQString(*name) : foundation::dumpJson(*name);
}

void filterAttachments(const PrivacySettings& settings, AiTransferKind kind, Json& context) {
  const auto files = context.find("attached_files");
  if (files == context.end() || !files->is_array()) {
    return;
  }
  const bool agent = kind == AiTransferKind::agent;
  Json kept = Json::array();
  for (const Json& item : *files) {
    if (!item.is_object()) {
      continue;
    }
    const QString name = attachmentName(item);
    if (agent && !settings.shareBrowsingContext && name == u"User-selected tab evidence") {
      continue;
    }
    const bool userDocument = !agent || !isPlannerAttachment(name);
    if (userDocument && !settings.shareUploadedFiles) {
      throw AiPrivacyException(kDocumentsOff);
    }
    kept.push_back(item);
  }
  *files = std::move(kept);
}

QCoro::Task<PrivacySettings> readStored(foundation::PreferenceStore::Source source) {
  storage::LocalStore store(std::move(source));
  const Json map = co_await store.loadPrivacySettings();
  co_return PrivacySettings::fromMap(map);
}

}  // namespace

AiDataGuard::AiDataGuard(SettingsReader reader) : reader_(reader ? std::move(reader) : storedSettings()) {}

AiDataGuard::SettingsReader AiDataGuard::storedSettings(foundation::PreferenceStore::Source source) {
  return [source = std::move(source)] { return readStored(source); };
}

QCoro::Task<PrivacySettings> AiDataGuard::settings() const {
  const SettingsReader reader = reader_;
  co_return co_await reader();
}

QCoro::Task<PrivacySettings> AiDataGuard::authorize(AiTransferKind kind) const {
  const SettingsReader reader = reader_;
  const PrivacySettings current = co_await reader();
  check(current, kind);
  co_return current;
}

QCoro::Task<GuardedAiRequest> AiDataGuard::prepare(Json context, AiTransferKind kind, QString prompt,
                                                   QStringList sentAsTyped) const {
  const SettingsReader reader = reader_;
  const PrivacySettings current = co_await reader();
  co_return apply(current, context, kind, prompt, sentAsTyped);
}

void AiDataGuard::check(const PrivacySettings& settings, AiTransferKind kind) {
  if (!settings.cloudAiEnabled) {
    throw AiPrivacyException(QStringLiteral("Cloud AI is disabled in Privacy Center."));
  }
  if (settings.aiConsentVersion != 1) {
    throw AiPrivacyException(QStringLiteral("Review the cloud AI notice before sending data."));
  }
  if (kind == AiTransferKind::agent && !settings.sharePageContext) {
    throw AiPrivacyException(QStringLiteral("Browser agents need permission to share page context."));
  }
  if (kind == AiTransferKind::ocr && !settings.shareUploadedFiles) {
    throw AiPrivacyException(kDocumentsOff);
  }
  if (kind == AiTransferKind::selectedText && !settings.shareSelectedText) {
    throw AiPrivacyException(QStringLiteral("Selected-text sharing is disabled in Privacy Center."));
  }
}

GuardedAiRequest AiDataGuard::apply(const PrivacySettings& settings, const Json& context, AiTransferKind kind,
                                    const QString& prompt, const QStringList& sentAsTyped) {
  check(settings, kind);
  Json filtered = filter(settings, context.is_object() ? context : Json::object(), 0);
  filterAttachments(settings, kind, filtered);
  return GuardedAiRequest{PrivacyRedactor::text(prompt, PrivacyRedactor::kDefaultLimit, sentAsTyped),
                          PrivacyRedactor::value(filtered, {}, sentAsTyped)};
}

}  // namespace varnel::security
