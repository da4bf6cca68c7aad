/*
 * Lists the risk signals that can be read from a page's address, sensitive forms and script
 * addresses, without loading anything. The page address is parsed once and serves as the base for
 * form actions and script addresses. The destination, form and script checks run in that order and
 * append to one shared list, which fixes the order of the signals. They are independent, so an
 * address that cannot be resolved still leaves the forms and scripts to be checked.
 */
#include "foundation/regex.h"
#include "foundation/url.h"
#include "varnel/services/browser_productivity_tools.h"

#include <QUrl>

#include <algorithm>

#include <optional>

namespace varnel::services {

namespace {

// Scripts past this many are not looked at, so a page cannot make the check slow.
constexpr qsizetype kMaxScripts = 100;

// Each explanation below is the second half of a signal; the first half is the evidence. Text
// taken from the page goes only into the evidence, so these sentences stay the same for every
// page.
const QString kUnresolved = QStringLiteral("The destination could not be resolved as a URL.");
const QString kPlainHttp =
    QStringLiteral("The destination uses unencrypted HTTP; traffic can be read or modified in transit.");
const QString kActiveScheme = QStringLiteral(
    "This destination can execute content or address local data instead of opening an ordinary webpage.");
const QString kCustomScheme =
    QStringLiteral("This destination uses a custom scheme and may launch another application.");
const QString kUserInfo = QStringLiteral(
    "The URL contains text before an @ sign. That text is not the destination host and can disguise where "
    "the link goes.");
const QString kEncodedName = QStringLiteral(
    "The host uses an encoded internationalized domain name. Verify the spelling and intended organization.");
const QString kNonAscii = QStringLiteral(
    "The host contains non-ASCII characters that may resemble letters in another domain. Verify the exact "
    "name.");
const QString kNumericHost = QStringLiteral(
    "The destination uses a numeric network address, which gives no organization name to verify.");
const QString kOtherPort =
    QStringLiteral("The destination uses a non-default port. Confirm that this endpoint is expected.");
const QString kExecutable = QStringLiteral(
    "The URL names an executable or installer. Verify its publisher and source before opening it.");
const QString kNoOrdinaryAction = QStringLiteral(
    "A sensitive form has no ordinary HTTP or HTTPS action that can be verified from these observations.");
const QString kPlainHttpForm = QStringLiteral(
    "A sensitive form is on or submits to unencrypted HTTP, exposing information to network interception.");
const QString kOtherOrigin = QStringLiteral(
    "A sensitive form submits to a different origin. This can be legitimate, but the receiving organization "
    "needs verification.");
const QString kInsecureScripts = QStringLiteral(
    "An HTTPS page references scripts over HTTP. Such scripts can be modified in transit; the browser may "
    "block them.");
const QString kForeignScripts = QStringLiteral(
    "The page references scripts on other hosts. These scripts can affect the page; their presence alone "
    "does not show malicious behavior.");

QString scheme(const QUrl& url) { return url.scheme().toLower(); }
bool isWeb(const QUrl& url) { return scheme(url) == u"http" || scheme(url) == u"https"; }
QString urlText(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }

// The text as a URL; a relative one is resolved against the base, without a base it gives nothing.
std::optional<QUrl> resolveUrl(const std::optional<QUrl>& base, const QString& text) {
  const std::optional<QUrl> url = foundation::parseUrl(text.trimmed());
  if (!url) return std::nullopt;
  // An address with its own scheme needs no base and is returned as it is, so "javascript:" and
  // "data:" reach the checks unchanged.
  if (!url->scheme().isEmpty()) return url;
  if (!base) return std::nullopt;
  const QUrl resolved = base->resolved(*url);
  if (!resolved.isValid()) return std::nullopt;
  return resolved;
}

bool looksLikeIp(const QString& host) {
  static const foundation::Regex dottedQuad(QStringLiteral("^\\d{1,3}(?:\\.\\d{1,3}){3}$"));
  return dottedQuad.test(host) || host.contains(QLatin1Char(':'));
}

// The suffix must end the path: "/get/Setup.EXE" matches, "/setup.exe/info" does not. Callers pass
// the path alone, because a query after the name would hide the suffix.
bool namesExecutable(const QString& path) {
  static const foundation::Regex windowsAndAndroid(QStringLiteral("\\.(exe|msi|bat|cmd|ps1|apk|scr|com)$"),
                                                   u"i");
  // The Linux part of the list: scripts, self-running images, launchers and packages that this
  // platform installs or starts with a double click.
  static const foundation::Regex linuxPart(QStringLiteral("\\.(sh|run|appimage|desktop|deb|rpm)$"), u"i");
  return windowsAndAndroid.test(path) || linuxPart.test(path);
}

// One address can give several signals: the scheme, user info, host name, numeric host, port and
// file name are judged separately. Plain https, mailto and tel give none for their scheme.
void checkDestination(const QUrl& target, QList<PageSafetySignal>& found) {
  const QString targetScheme = scheme(target);
  // Qt shows some registries' internationalised names decoded; the checks read the name as it travels.
  const QString host = foundation::urlHost(target);
  if (targetScheme == u"http") {
    found.append({urlText(target), kPlainHttp});
  } else if (targetScheme == u"javascript" || targetScheme == u"data" || targetScheme == u"file" ||
             targetScheme == u"vbscript") {
    // Only the scheme is shown as evidence, since the rest may be a whole script or an embedded
    // document.
    found.append({targetScheme + QLatin1Char(':'), kActiveScheme});
  } else if (targetScheme != u"https" && targetScheme != u"mailto" && targetScheme != u"tel") {
    found.append({targetScheme + QLatin1Char(':'), kCustomScheme});
  }
  if (!target.userInfo().isEmpty())
    found.append({QStringLiteral("Actual destination host: ") + host, kUserInfo});
  // Every label is tested because the encoded one may stand anywhere, as in
  // "shop.xn--abc.example". A host gets the encoded or the non-ASCII signal, not both.
  const QStringList labels = host.split(QLatin1Char('.'));
  if (std::any_of(labels.begin(), labels.end(),
                  [](const QString& label) { return label.startsWith(u"xn--"); })) {
    found.append({host, kEncodedName});
  } else if (std::any_of(host.begin(), host.end(), [](QChar c) { return c.unicode() > 0x7f; })) {
    found.append({host, kNonAscii});
  }
  if (looksLikeIp(host)) found.append({host, kNumericHost});
  const int port = target.port();
  // QUrl gives -1 when the address names no port, which is not worth a signal. A port that is
  // written out but equals the scheme's default is not reported either.
  if (isWeb(target) && port >= 0 && port != foundation::defaultPort(targetScheme)) {
    found.append({host + QLatin1Char(':') + QString::number(port), kOtherPort});
  }
  const QString path = target.path();
  if (namesExecutable(path)) found.append({path.section(QLatin1Char('/'), -1), kExecutable});
}

// Expects a form with a password or payment field, which inspectPage ensures; a form with both is
// described as a password form. It can add two signals: an HTTPS page whose form submits to plain
// HTTP on another host gets the HTTP one and the origin one.
void checkForm(const ObservedFormSignal& form, const ObservedProductivityPage& page,
               const std::optional<QUrl>& pageUri, QList<PageSafetySignal>& found) {
  const QString kind = form.hasPasswordField ? QStringLiteral("password") : QStringLiteral("payment");
  // A form without an action submits to the address of its own page.
  const std::optional<QUrl> action =
      resolveUrl(pageUri, form.actionUrl.isEmpty() ? page.url : form.actionUrl);
  const QString observed = QStringLiteral("Observed ") + kind + QStringLiteral(" form; action host: ") +
                           (action ? foundation::shownHost(*action) : QString());
  if (!action || !isWeb(*action)) {
    // The evidence leaves out the host here, because the action may not have been resolved at all.
    found.append({QStringLiteral("Observed ") + kind + QStringLiteral(" form action"), kNoOrdinaryAction});
  } else if (scheme(*action) == u"http" || (pageUri && scheme(*pageUri) == u"http")) {
    found.append({observed, kPlainHttpForm});
  }
  // Origins are compared only when both sides are web addresses with an authority; otherwise there
  // is nothing meaningful to compare.
  if (action && pageUri && isWeb(*action) && isWeb(*pageUri) && !action->authority().isEmpty() &&
      !pageUri->authority().isEmpty() && foundation::urlOrigin(*action) != foundation::urlOrigin(*pageUri)) {
    found.append({observed, kOtherOrigin});
  }
}

// Gathers hosts first and adds at most one signal per kind, so a page with many scripts from one
// host does not flood the list. An HTTP script from another host on an HTTPS page appears in both
// lists.
void checkScripts(const ObservedProductivityPage& page, const std::optional<QUrl>& pageUri,
                  QList<PageSafetySignal>& found) {
  QStringList insecureHosts;
  QStringList foreignHosts;
  const auto addOnce = [](QStringList& hosts, const QString& host) {
    if (!hosts.contains(host)) hosts.append(host);
  };
  for (const QString& entry : page.scriptUrls.mid(0, kMaxScripts)) {
    const std::optional<QUrl> script = resolveUrl(pageUri, entry);
    // Skips scripts with other schemes, and relative ones when the page address could not be
    // parsed.
    if (!script || !isWeb(*script)) continue;
    if (pageUri && scheme(*pageUri) == u"https" && scheme(*script) == u"http")
      addOnce(insecureHosts, foundation::shownHost(*script));
    if (!pageUri) continue;
    // Hosts must be equal, so a script from "cdn.shop.example" counts as foreign on
    // "shop.example".
    if (script->host() != pageUri->host()) addOnce(foreignHosts, foundation::shownHost(*script));
  }
  if (!insecureHosts.isEmpty()) found.append({insecureHosts.join(QStringLiteral(", ")), kInsecureScripts});
  if (!foreignHosts.isEmpty()) found.append({foreignHosts.join(QStringLiteral(", ")), kForeignScripts});
}

}  // namespace

PageSafetyExplanation BrowserProductivityTools::inspectPage(const ObservedProductivityPage& page) {
  const std::optional<QUrl> pageUri = foundation::parseUrl(page.url);
  const std::optional<QUrl> target = resolveUrl(pageUri, page.url);

  QList<PageSafetySignal> found;
  // Resolving against a base that has no scheme gives a result without one, so having a target is
  // not enough.
  if (!target || target->scheme().isEmpty()) {
    found.append({page.url, kUnresolved});
  } else {
    checkDestination(*target, found);
  }
  for (const ObservedFormSignal& form : page.forms) {
    if (form.hasPasswordField || form.hasPaymentField) checkForm(form, page, pageUri, found);
  }
  checkScripts(page, pageUri, found);

  // The limitations are attached to every result, also when no signal was found, so an empty list
  // is not read as a clean bill of health.
  return PageSafetyExplanation{
      .observedUrl = target ? urlText(*target) : page.url,
      .riskSignals = found,
      .limitations = {QStringLiteral(
                          "This explanation uses observed URL, form structure and script URLs only. No "
                          "malware scan, reputation lookup, certificate validation or script "
                          "execution analysis was performed."),
                      QStringLiteral(
                          "HTTPS protects transport; it does not prove that a site, seller or download "
                          "is trustworthy.")},
  };
}

}  // namespace varnel::services
