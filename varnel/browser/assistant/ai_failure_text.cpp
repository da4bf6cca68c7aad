/*
 * Turns a caught failure into the one sentence shown to the user. describe first looks at the
 * exception's type for connection failures, then hands its text to describeText, which returns at
 * the first matching marker. The order of those tests is therefore part of the result.
 */
#include "varnel/browser/assistant/ai_failure_text.h"

#include "foundation/errors.h"
#include "foundation/http/http_error.h"
#include "varnel/services/cloud_request_exception.h"
#include "varnel/services/sse_decoder.h"

#include <initializer_list>

namespace varnel::browser {

namespace {

bool containsAny(const QString& text, std::initializer_list<const char*> needles) {
  for (const char* needle : needles) {
    if (text.contains(QLatin1String(needle))) return true;
  }
  return false;
}

}  // namespace

QString AiFailureText::describe(const std::exception_ptr& failure) {
  const QString text = textOf(failure);
  // The guest limit is tested before the connection kind, so that its sign-in sentence wins
  // whatever type carried the marker.
  if (!text.contains(QLatin1String("GUEST_LIMIT_REACHED")) && isConnectionFailure(failure)) {
    return kUnreachable;
  }
  return describeText(text);
}

QString AiFailureText::describeText(const QString& text) {
  if (text.contains(QLatin1String("GUEST_LIMIT_REACHED"))) return kGuestLimit;
  if (text.contains(services::SseDecoder::kTooLarge)) return kStreamTooLarge;
  // Tested before the status numbers: a text with both "Connection refused" and "503" reads as
  // unreachable, not as a server error.
  if (containsAny(text, {"SocketException", "Connection refused", "Failed host lookup", "ClientException"})) {
    return kUnreachable;
  }
  // Plain substring tests: "(HTTP 403)" gives kRejected and "(HTTP 429)" falls through to the next
  // line.
  if (containsAny(text, {"401", "403"})) return kRejected;
  if (text.contains(QLatin1String("429"))) return kRateLimited;
  if (containsAny(text, {"500", "502", "503", "504"})) return kServerError;
  return kOther;
}

QString AiFailureText::textOf(const std::exception_ptr& failure) {
  if (!failure) return {};
  try {
    // Rethrowing is how the type behind an exception_ptr is recovered. The specific types are
    // caught before std::exception so that their own text is used.
    std::rethrow_exception(failure);
  } catch (const services::CloudRequestException& error) {
    return error.toString();
  } catch (const foundation::UserError& error) {
    return error.message();
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  } catch (...) {
    // An empty text matches no marker, so describeText ends at kOther.
    return {};
  }
}

bool AiFailureText::isConnectionFailure(const std::exception_ptr& failure) {
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const foundation::http::HttpError& error) {
    const auto kind = error.kind();
    return kind == foundation::http::FailureKind::ConnectionRefused ||
           kind == foundation::http::FailureKind::HostNotFound ||
           kind == foundation::http::FailureKind::NetworkOther;
  } catch (...) {
    // Another type, or an HttpError of another kind, is no connection failure here and is sorted
    // by its text instead.
    return false;
  }
}

}  // namespace varnel::browser
