/*
 * Reads and writes plain text through the application's clipboard, so a QGuiApplication must exist
 * before either call.
 */
#include "varnel_platform/system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace varnel::platform {

QString SystemClipboard::text() const { return QGuiApplication::clipboard()->text(); }

void SystemClipboard::setText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

}  // namespace varnel::platform
