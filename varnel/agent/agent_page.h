#pragma once

#include "foundation/json.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>

#include <optional>

namespace varnel::agent {

// The two media players whose track buttons the agent may press; settings of the agent tools.
struct AgentMediaSites {
  // The video site: this domain and every subdomain of it.
  QString videoDomain = QStringLiteral("youtube.com");
  // The music web player: this exact host.
  QString musicPlayerHost = QStringLiteral("open.spotify.com");
};

// Builds the scripts through which the agent sees and acts on a page, and decodes what they return.
//
// Every script is one self-contained expression for the app's isolated world, where the page can
// neither see nor replace what the scripts keep (the __varnelAgent* and __varnelLocalForm* globals)
// nor the functions they call. An observation numbers the page's elements under a nonce; every later
// script first checks that the page still carries that nonce and address and that the element it
// names is still there, and answers {"success": false, "stale": true} otherwise. Results are the JSON
// text of one object with "success", "stale", "error", "message" and "loginRequired" as the callers'
// keys; only visibleText returns plain text. Values are embedded as JSON literals, never spliced.
//
// Asynchronous scripts (waitForElement, addToCart, mediaControl) are started with startAsync, which
// parks their outcome in the page under a token, and read back with pollAsync.
// What the user's answer typed into a page is: a password goes only into a field for one, a code into
// any field but a search box.
enum class TypeInKind { password, code };

// The document an answer typed into a page belongs to, as the browser marked it in its own script world,
// out of the page's reach: the slot the mark is kept under and its value. A load of another document, even
// of the same address, loses it; a move within the document keeps it.
struct DocumentMark {
  // Set by every observation of the agent: the document its question was asked on.
  static inline const QString kObserved = QStringLiteral("__varnelAgentNonce");
  // Set by markDocument: the document a message the browser held was written beside.
  static inline const QString kMessage = QStringLiteral("__varnelMessageDocument");
  QString slot;
  QString value;
};

class AgentPage {
 public:
  // Page observation: "url", "title", "text", "shopping", "loginRequired", "elements" (up to 100,
  // IDs "p0"…), "videoPlaying", "status".
  static QString observe(const QString& nonce);
  // {"success": true} while the observation (and the element, when given) is still current.
  static QString verifyObservation(const QString& nonce, const QString& url,
                                   const std::optional<QString>& id = std::nullopt);
  // Follows an observed web link (no value) or fills an observed field (a value).
  static QString act(const QString& elementId, const QString& nonce, const QString& url,
                     const std::optional<QString>& value);
  static QString readText(const QString& nonce, const QString& url);
  // The page's public text itself, without guard; for tabs shared with the assistant.
  static QString visibleText();
  static QString readForm(const QString& nonce, const QString& url);
  // Fills several observed fields, all or none.
  static QString fillFields(const QString& nonce, const QString& url, const QMap<QString, QString>& values);
  static QString scroll(int amount, const QString& direction, const std::optional<QString>& elementId,
                        const QString& nonce, const QString& url);
  // Asynchronous.
  static QString waitForElement(const QString& elementId, const QString& nonce, int timeoutMs,
                                const QString& url);

  // The fields the user could type a password, a code or a card detail into, in the page, its open shadow
  // roots and its frames of the same origin, and the places in them the browser cannot see into (a frame of
  // another site, an object, an embed, a shadow root the page closed): {"fields": [{"type", "autocomplete",
  // "words", "boxes", "continuesRow", "shown"} or {"frame": true, "words"}], "page"}. "words" are a field's
  // name, id, labels and placeholder, or such a place's tag, title, name and address; "boxes" the length of
  // the row of one-character boxes the field starts (0 for a field of its own); "shown" whether it is laid
  // out with an area and not hidden; "page" the page's title, path, headings and buttons. SecretField tells
  // which is one for a secret.
  static QString findSecretFields();
  // Asynchronous. The field the keys are in, once the page handled the user's click at `at` (shares of the
  // view's width and height): {"field": true, "kind"} for a field of the page's own the user's typing goes
  // into, the one the click reached, else {"field": false, "reason"}: "none" where the keys are in no field,
  // "other site" where they are in a place the browser cannot see into, "elsewhere" where the page moved them
  // away from what the click reached, "over other site" where the field lies over a place the browser cannot
  // see into. The field is kept in the page under `keep`, out of the page's own reach. Only in the document
  // marked `document`, else "left"; and only a field fit for what is typed (`kind`, TypeInKind): "not
  // password" for a password into any field but one for a password, "search" for a code into a search box.
  static QString fieldWithKeys(QPointF at, const QString& keep, const DocumentMark& document,
                               TypeInKind kind);
  // Whether the page is still the document marked `document`: {"same": true} or {"same": false}.
  static QString isDocument(const DocumentMark& document);
  // Marks the page's document with `value` under DocumentMark::kMessage; {"marked": true}.
  static QString markDocument(const QString& value);
  // Whether the keys are still in the field kept under `kept` (or in its row of one-character boxes) and it
  // lies over no place the browser cannot see into: {"field": true}, else {"field": false, "reason"} as for
  // the click. False as well once the page that kept it is gone.
  static QString keysStayIn(const QString& kept);
  // Asynchronous. {"settled": true} once the page handled the click or the key it was just given.
  static QString afterInput();

  // Starts an asynchronous script and answers {"pending": true} at once.
  static QString startAsync(const QString& token, const QString& script);
  // The pending marker, the finished outcome (handed out once), or stale when the slot is gone.
  static QString pollAsync(const QString& token);
  // Drops the slot, so that a late outcome is discarded.
  static QString cancelAsync(const QString& token);

  // The value a script's result text stands for: the web view hands back the script's JSON text as one
  // more layer of JSON, so text is parsed up to twice; text that is not JSON stays text. Never raises;
  // no result gives null.
  static foundation::Json decodeResult(const std::optional<QString>& text);

  // The product snapshot; with an expected variant, also the check that the page shows exactly it, and
  // with an element ID that the control belongs to that product.
  static QString shoppingSnapshot(const QString& nonce, const QString& url,
                                  const QMap<QString, QString>& expected = {},
                                  const std::optional<QString>& id = std::nullopt);
  // Asynchronous: clicks the observed Add to cart control once and watches the cart for the item.
  static QString addToCart(const QMap<QString, QString>& expected, const QString& elementId,
                           const QString& nonce, const QString& url);
  static QString readCart(const QMap<QString, QString>& expected, const QString& nonce, const QString& url);
  // Asynchronous.
  static QString mediaControl(const std::optional<QString>& elementId, const QString& nonce,
                              const QString& operation, const QString& url,
                              const std::optional<QString>& value, const AgentMediaSites& sites = {});

  // The local form assistant's fields: {"url", "fields", "manualFields"}, remembered under the nonce.
  static QString inspectLocalForm(const QString& nonce);
  // Writes reviewed values into the inspected fields, only if none of them or their destination moved.
  // An inspection allows one fill.
  static QString fillReviewedForm(const QString& nonce, const QString& url,
                                  const QMap<QString, QString>& values);
  // Forgets the inspection, unless a newer one replaced it.
  static QString releaseLocalForm(const QString& nonce);
};

}  // namespace varnel::agent
