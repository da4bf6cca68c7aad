#include "varnel/agent/agent_page.h"

#include "varnel/agent/page_script_parts.h"

#include <QStringList>

namespace varnel::agent {

using page_script::constant;
using page_script::literal;

namespace {

const QString kCartControlCheck = QStringLiteral(R"JS(
if (!varnelCartControlMatches(el)) {
  return JSON.stringify({ success: false, error: 'The cart control is not uniquely tied to the verified product.' });
}
)JS");

const QString kSnapshot = QStringLiteral(R"JS(
if (Object.keys(EXPECTED).length > 0) {
  var selection = varnelCartSelectionError(EXPECTED);
  if (selection) {
    return JSON.stringify({ success: false, error: selection, loginRequired: varnelLoginRequired(), url: location.href });
  }
}
return JSON.stringify({
  success: true,
  url: location.href,
  shopping: varnelProductSnapshot(),
  loginRequired: varnelLoginRequired()
});
)JS");

// The control is clicked once, whatever follows: a second click could add a second item. An add the
// cart does not show yet still answers success, with cartVerified false, so that the cart is read
// rather than added to again.
const QString kAddToCart = QStringLiteral(R"JS(
var failure = function (error) { return JSON.stringify({ success: false, error: error }); };
var signIn = function (started) {
  var answer = { success: false, loginRequired: true, url: location.href };
  if (started) { answer.cartMutationStarted = true; }
  return JSON.stringify(answer);
};
if (varnelLoginRequired()) { return signIn(false); }
var selection = varnelCartSelectionError(EXPECTED);
if (selection) { return failure(selection); }
if (!varnelCartControlMatches(el)) {
  return failure('The Add to cart control could not be tied to the verified product. Use the exact product page before adding.');
}
var label = varnelLabel(el);
if (!varnelAddToCart.test(label) || varnelSensitive(el) || /checkout|buy|purchase|pay/i.test(label)) {
  return failure('This is not an observed Add to cart control.');
}
HTMLElement.prototype.click.call(el);
for (var attempt = 0; attempt < 40; attempt++) {
  await new Promise(function (resolve) { setTimeout(resolve, 100); });
  if (varnelLoginRequired()) { return signIn(true); }
  var details = varnelCartDetails(EXPECTED);
  if (details.cartVerified) {
    return JSON.stringify(Object.assign(
        { success: true, message: 'The requested product, variant and quantity are visible in the cart.' }, details));
  }
}
return JSON.stringify({
  success: true,
  cartVerified: false,
  message: 'The Add to cart control was used once. The exact cart item is not yet verified. Open the observed cart link and use readCart before reporting success; do not repeat the add.'
});
)JS");

const QString kReadCart = QStringLiteral(R"JS(
return JSON.stringify(Object.assign({ success: true, url: location.href }, varnelCartDetails(EXPECTED)));
)JS");

const QString kMediaControl = QStringLiteral(R"JS(
var answer = function (value) { return JSON.stringify(value); };
var failure = function (error) { return answer({ success: false, error: error }); };
var pause = function (ms) { return new Promise(function (resolve) { setTimeout(resolve, ms); }); };
var table = varnelOwnOf('__varnelAgentElements') || Object.create(null);
var observed = Object.keys(table).map(function (id) { return table[id]; });
var players = observed.filter(varnelIsMedia);
var available = players.filter(function (player) { return player.isConnected && varnelAvailable(player); });
var player = NAMED ? (varnelIsMedia(NAMED) ? NAMED : null)
                   : available.filter(function (candidate) { return !candidate.paused; })[0] || available[0] || null;
if (!player) {
  return players.length > 0 && available.length === 0 ? STALE : failure('No observed media player is available.');
}
var sourceBefore = player.currentSrc;
var timeBefore = player.currentTime;
var titleBefore = String(varnelTitleOf.call(document));
var trackControl = function () {
  var host = location.hostname.toLowerCase();
  var video = SITES.videoDomain.toLowerCase();
  var music = SITES.musicPlayerHost.toLowerCase();
  var selector = null;
  if (video && (host === video || host.endsWith('.' + video))) {
    selector = OPERATION === 'next' ? '.ytp-next-button' : '.ytp-prev-button';
  } else if (music && host === music) {
    selector = OPERATION === 'next' ? '[data-testid="control-button-skip-forward"]' : '[data-testid="control-button-skip-back"]';
  }
  var button = selector ? varnelOne(document, selector) : null;
  return button && observed.indexOf(button) >= 0 && varnelVisible(button) && varnelSafeClick(button) ? button : null;
};
try {
  if (OPERATION === 'play') {
    await player.play();
    return answer({ success: !player.paused, message: 'Playback state verified.' });
  }
  if (OPERATION === 'pause') {
    player.pause();
    return answer({ success: player.paused, message: 'Pause state verified.' });
  }
  if (OPERATION === 'mute' || OPERATION === 'unmute') {
    player.muted = OPERATION === 'mute';
    return answer({ success: player.muted === (OPERATION === 'mute'), message: 'Mute state verified.' });
  }
  if (OPERATION === 'volume') {
    var volume = Number(VALUE);
    if (VALUE === null || !isFinite(volume) || volume < 0 || volume > 1) { throw new RangeError('volume'); }
    player.volume = volume;
    return answer({ success: Math.abs(player.volume - volume) <= 0.01, message: 'Volume verified.' });
  }
  if (OPERATION === 'seek') {
    var position = Number(VALUE);
    if (VALUE === null || !isFinite(position) || position < 0 || !isFinite(player.duration) || position > player.duration) {
      return failure('The requested playback position is unavailable.');
    }
    player.currentTime = position;
    await pause(100);
    return answer({ success: Math.abs(player.currentTime - position) <= 2, message: 'Playback position verified.' });
  }
  if (OPERATION === 'next' || OPERATION === 'previous') {
    var button = trackControl();
    if (!button) { return failure('No observed supported track control is available.'); }
    HTMLElement.prototype.click.call(button);
    for (var attempt = 0; attempt < 30; attempt++) {
      await pause(100);
      if (player.currentSrc !== sourceBefore || String(varnelTitleOf.call(document)) !== titleBefore ||
          (timeBefore > 3 && player.currentTime < 1)) {
        return answer({ success: true, message: 'Track change verified.' });
      }
    }
    return failure('The track change could not be verified; it will not be repeated.');
  }
  return failure('Unsupported media operation.');
} catch (error) {
  return failure('The player rejected this media operation.');
}
)JS");

// Only the variant's own keys reach the page, and a blank one counts as not requested.
QString expectedVariant(const QMap<QString, QString>& expected) {
  static const QStringList kKeys = {QStringLiteral("product"), QStringLiteral("quantity"),
                                    QStringLiteral("color"), QStringLiteral("storage"),
                                    QStringLiteral("size")};
  QMap<QString, QString> variant;
  for (const QString& key : kKeys) {
    const QString value = expected.value(key).trimmed();
    if (!value.isEmpty()) {
      variant.insert(key, value);
    }
  }
  return constant("EXPECTED", page_script::objectLiteral(variant));
}

}  // namespace

QString AgentPage::shoppingSnapshot(const QString& nonce, const QString& url,
                                    const QMap<QString, QString>& expected,
                                    const std::optional<QString>& id) {
  return page_script::expression(
      {page_script::baseHelpers(), page_script::shoppingHelpers(), page_script::guard(nonce, url, id),
       id ? QStringView(kCartControlCheck) : u"", expectedVariant(expected), kSnapshot});
}

QString AgentPage::addToCart(const QMap<QString, QString>& expected, const QString& elementId,
                             const QString& nonce, const QString& url) {
  return page_script::expression(
      {page_script::baseHelpers(), page_script::shoppingHelpers(), expectedVariant(expected),
       page_script::asyncBody({page_script::guard(nonce, url, elementId), kAddToCart})});
}

QString AgentPage::readCart(const QMap<QString, QString>& expected, const QString& nonce,
                            const QString& url) {
  return page_script::expression({page_script::baseHelpers(), page_script::shoppingHelpers(),
                                  page_script::guard(nonce, url, std::nullopt), expectedVariant(expected),
                                  kReadCart});
}

QString AgentPage::mediaControl(const std::optional<QString>& elementId, const QString& nonce,
                                const QString& operation, const QString& url,
                                const std::optional<QString>& value, const AgentMediaSites& sites) {
  foundation::Json siteSettings = foundation::Json::object();
  siteSettings["videoDomain"] = foundation::jsonString(sites.videoDomain);
  siteSettings["musicPlayerHost"] = foundation::jsonString(sites.musicPlayerHost);
  return page_script::expression(
      {page_script::baseHelpers(), constant("OPERATION", literal(operation)),
       constant("VALUE", literal(value)), constant("SITES", literal(siteSettings)),
       page_script::asyncBody({page_script::guard(nonce, url, elementId),
                               constant("NAMED", elementId ? QStringLiteral("el") : QStringLiteral("null")),
                               kMediaControl})});
}

}  // namespace varnel::agent
