/*
 * Turns a load failure status into the sentence shown to the user. The status's number is used
 * directly as an index into a fixed table, so the table's order has to follow the enum's wire
 * numbers exactly.
 */
#include "webview_windows/web_error_sentence.h"

#include <array>

namespace webview_windows {

namespace {

// In the order of the statuses' wire numbers.
constexpr std::array<const char16_t*, 19> kWebErrorSentences = {
    u"This page couldn’t be loaded.",
    u"This site’s security certificate belongs to a different address, so the connection isn’t private.",
    u"This site’s security certificate has expired or isn’t valid yet, so the connection isn’t private.",
    u"This site asked for a client certificate that couldn’t be used.",
    u"This site’s security certificate has been revoked, so the connection isn’t private.",
    u"This site’s security certificate isn’t trusted, so the connection isn’t private.",
    u"The site’s server couldn’t be reached.",
    u"The site took too long to respond.",
    u"The site sent a response that couldn’t be read.",
    u"The connection to the site was interrupted.",
    u"The connection to the site was reset.",
    u"You’re not connected to the internet, or the connection was lost.",
    u"The site refused the connection or couldn’t be reached.",
    u"The site’s address couldn’t be found. Check the address for typing mistakes.",
    u"Loading the page was stopped.",
    u"The site redirected too many times or to an address that can’t be opened.",
    u"Something went wrong while loading this page.",
    u"This site asks for a sign-in that this browser can’t provide.",
    u"The proxy server asks for a sign-in that this browser can’t provide.",
};

}  // namespace

// With no switch to warn about a new enumerator, table and enum must grow together. Status 7, for
// example, picks the eighth entry, "The site took too long to respond." A number of 19 or more
// makes at() throw std::out_of_range instead of reading past the table.
QString webErrorSentence(WebErrorStatus status) {
  return QString::fromUtf16(kWebErrorSentences.at(static_cast<std::size_t>(status)));
}

}  // namespace webview_windows
