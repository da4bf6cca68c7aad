#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <functional>

// A forgiving, single-pass reader of the few HTML structures a page check needs. Every search moves
// forward only and remembers what it did not find, so hostile markup (unclosed tags, thousands of meta
// tags) costs time in proportion to its size.
namespace varnel::services::html_scanner {

// The attributes of a tag's text: names lower-cased, values with the basic entities decoded, a later
// attribute of the same name replacing an earlier one.
QHash<QString, QString> attributes(QStringView tag);

// The text of every "<meta ...>" tag in document order (the tag without its angle brackets).
void forEachMeta(const QString& html, const std::function<void(QStringView tag)>& visit);

// The content of every script element whose opening tag says type="application/ld+json" (quoted).
void forEachJsonLd(const QString& html, const std::function<void(QStringView content)>& visit);

// The page's text: script, style and noscript elements removed with their content, every other tag
// replaced by a blank, the basic entities decoded. Not yet whitespace-normalised.
QString text(const QString& html);

// "&nbsp;", "&amp;", "&lt;", "&gt;", "&quot;" and "&#39;", in that order; no other entity.
QString decodeEntities(QString text);

}  // namespace varnel::services::html_scanner
