/*
 * Ties a page script to the reader of the console lines it writes. The constructor fixes one
 * random prefix, script() puts it into the JavaScript that wraps window.open, and readLine()
 * accepts only what begins with it. After the prefix a line holds the top page's site, a space and
 * the address, so both sides must change together. One object has to serve for both, since another
 * has another secret.
 */
#include "plugins/webview/blocked_popup_script.h"

#include "foundation/url.h"

#include <QRandomGenerator>

#include <array>

namespace plugins::webview {

namespace {

// Four 32-bit words become 32 hex digits, which hold no space, quote or backslash.
QString secret() {
  std::array<quint32, 4> words{};
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)).toHex());
}

// The user's activation is read before the window is asked for, which uses it up. A window.open without
// an address opens a blank page, as the engine reports it. The top page's site is read through the
// frame's own location, which a page cannot redefine, with the list's getters taken before the page runs.
const char* const kSource = R"js((() => {
  const activation = navigator.userActivation;
  const activeGetter = activation &&
      Object.getOwnPropertyDescriptor(Object.getPrototypeOf(activation), 'isActive').get;
  const call = Function.prototype.call.bind(Function.prototype.call);
  const apply = Reflect.apply;
  const Address = URL;
  const text = String;
  const tell = console.debug.bind(console);
  const place = location;
  const count = Object.getOwnPropertyDescriptor(DOMStringList.prototype, 'length').get;
  const item = DOMStringList.prototype.item;
  const topSite = () => {
    const ancestors = place.ancestorOrigins;
    const n = call(count, ancestors);
    return n > 0 ? call(item, ancestors, n - 1) : place.origin;
  };
  const prefix = '%1';
  window.open = new Proxy(window.open, {
    apply(open, self, args) {
      const byUser = !activeGetter || call(activeGetter, activation);
      const opened = apply(open, self, args);
      if (byUser) return opened;
      if (opened === null) {
        const asked = args.length === 0 || args[0] === undefined ? '' : text(args[0]);
        const address = asked === '' ? 'about:blank' : new Address(asked, document.baseURI).href;
        tell(prefix + topSite() + ' ' + address);
      }
      return null;
    },
  });
})();)js";

}  // namespace

BlockedPopupScript::BlockedPopupScript()
    : linePrefix_(QStringLiteral("varnel:blocked-popup:") + secret() + QLatin1Char(' ')) {}

QWebEngineScript BlockedPopupScript::script() const {
  QWebEngineScript script;
  script.setName(QStringLiteral("varnel-blocked-popup"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(true);
  // The prefix lands between single quotes in the JavaScript, so it must stay free of quotes and
  // backslashes.
  script.setSourceCode(QString::fromUtf8(kSource).arg(linePrefix_));
  return script;
}

std::optional<QUrl> BlockedPopupScript::readLine(const QString& consoleLine, const QUrl& shown) const {
  if (!consoleLine.startsWith(linePrefix_)) return std::nullopt;
  const QStringView told = QStringView(consoleLine).mid(linePrefix_.size());
  // An origin holds no space, so the first one ends the site and the rest is the address.
  const qsizetype space = told.indexOf(QLatin1Char(' '));
  if (space < 0) return std::nullopt;
  const std::optional<QString> site = foundation::urlOrigin(QUrl(told.left(space).toString()));
  // A missing site is refused before the comparison, because two empty optionals compare equal.
  if (!site || site != foundation::urlOrigin(shown)) return std::nullopt;
  const QUrl address(told.mid(space + 1).toString(), QUrl::StrictMode);
  // The script reports resolved addresses, so a relative one is refused; about:blank has a scheme
  // and passes.
  if (!address.isValid() || address.isRelative()) return std::nullopt;
  return address;
}

}  // namespace plugins::webview
