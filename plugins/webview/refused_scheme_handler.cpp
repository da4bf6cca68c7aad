#include "plugins/webview/refused_scheme_handler.h"

#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace plugins::webview {

const QStringList& RefusedSchemeHandler::schemes() {
  static const QStringList kSchemes = {
      QStringLiteral("olvek-browser"), QStringLiteral("varnel"), QStringLiteral("mailto"),
      QStringLiteral("tel"),           QStringLiteral("sms"),    QStringLiteral("intent"),
      QStringLiteral("market"),
  };
  return kSchemes;
}

void RefusedSchemeHandler::registerSchemes() {
  for (const QString& name : schemes()) {
    QWebEngineUrlScheme scheme(name.toLatin1());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
  }
}

void RefusedSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  job->fail(QWebEngineUrlRequestJob::RequestDenied);
}

}  // namespace plugins::webview
