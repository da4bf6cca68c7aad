#pragma once

#include "foundation/regex.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// How the planner protocol compares the addresses a model names with those the task has seen.
namespace varnel::agent::planner_links {

// A cited page's identity: the address without its private parts; none for text longer than 2,048
// characters or that is not a web address a tab may load.
std::optional<QString> sourceKey(const QString& text);

// The source keys of the addresses that have them, in order, without duplicates.
QStringList sourceKeys(const QStringList& urls);

// Every run of a text that starts with "http://" or "https://" and goes on up to white space, an angle
// bracket, a double quote or a backquote, uncleaned.
std::vector<foundation::RegexMatch> urlRuns(const QString& text);

// The web addresses written in a text, each cleaned of the punctuation around it and in its private-
// parts-free form, first-seen order, without duplicates.
QStringList textSources(const QString& text);

// The address a destination comparison uses: without an empty trailing fragment mark and without the
// mark of an empty query; none when a tab may not load it.
std::optional<QString> destinationKey(const QString& url);

// The allowed address that `url` names, in the allowed list's own spelling, or none. A model only
// ever sees allowed addresses without their private parts (fragment, user information, private query
// keys), so an address that matches an allowed one in that form names it too.
std::optional<QString> knownDestination(const QString& url, const QStringList& allowedUrls);

}  // namespace varnel::agent::planner_links
