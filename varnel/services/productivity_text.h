#pragma once

#include "varnel/services/observed_productivity_page.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

// Text helpers the productivity tools share.
namespace varnel::services::productivity {

// The exports read at most this much of a page's text.
inline constexpr qsizetype kMaxPageText = 32000;

// Page text made safe inside generated Markdown: backslashes doubled, control characters other than
// tab and line breaks removed, "&", "<" and ">" written as entities, and every character with Markdown
// meaning (` * _ [ ] { } ( ) # ! |) escaped with a backslash.
QString markdownText(const QString& text);

// The first non-blank value, trimmed, of the first key (tried in order) that the page's metadata holds
// in any letter case.
std::optional<QString> metadata(const ObservedProductivityPage& page,
                                std::initializer_list<const char*> keys);

// The text itself, or its first kMaxPageText characters.
QString boundedText(const QString& text);
// The text split at every run of carriage returns and line feeds, each part trimmed, empty parts dropped.
QStringList lines(const QString& text);

}  // namespace varnel::services::productivity
