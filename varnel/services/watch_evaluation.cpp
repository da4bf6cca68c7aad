/*
 * Judges a page observation in a fixed order: settle the price or availability, refuse what the
 * watch cannot use, build the shown value, fingerprint it, then decide whether to announce. The
 * later steps read the optional values unchecked and rely on the refusals before them. The watch
 * itself is only read, so storing the outcome for the next comparison is up to the caller.
 */
#include "varnel/services/watch_evaluation.h"

#include "foundation/errors.h"

#include <QCryptographicHash>

#include <cmath>

namespace varnel::services {

namespace {

// Limits only the shown value; the fingerprint covers the whole page text, so a change beyond this
// length is still noticed.
constexpr qsizetype kKeptPageText = 500;

[[noreturn]] void fail(const char* message) { throw foundation::StateError(QString::fromUtf8(message)); }

QString sha256(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Needs a price for price watches and an availability for the two stock kinds. The currency seen
// on the page goes before the saved one: "INR" and 499.5 give "INR 499.50", and without any
// currency the trim leaves "499.50".
QString valueText(const AutomationWatch& watch, const QString& text, const std::optional<double>& price,
                  const std::optional<bool>& availability, const std::optional<QString>& observedCurrency) {
  switch (watch.kind) {
    case AutomationWatchKind::price: {
      const QString currency = observedCurrency ? *observedCurrency : watch.currency.value_or(QString());
      return (currency + QLatin1Char(' ') + QString::number(*price, 'f', 2)).trimmed();
    }
    case AutomationWatchKind::restock:
    case AutomationWatchKind::availability:
      return *availability ? QStringLiteral("Available") : QStringLiteral("Unavailable");
    case AutomationWatchKind::pageChange:
      return text.size() <= kKeptPageText ? text : text.left(kKeptPageText) + QStringLiteral("…");
  }
  return {};
}

bool changedByKind(const AutomationWatch& watch, const WatchOutcome& outcome) {
  const bool first = !watch.lastFingerprint;
  const bool differs = watch.lastFingerprint != outcome.fingerprint;
  switch (watch.kind) {
    case AutomationWatchKind::price:
      // Without a target each new value counts, except the first. With a target only the crossing
      // counts: for 500, going from 620 to 480 announces, from 480 to 450 does not.
      if (!watch.targetPrice) return !first && differs;
      return *outcome.price <= *watch.targetPrice &&
             (first || !watch.observedPrice || *watch.observedPrice > *watch.targetPrice);
    case AutomationWatchKind::restock:
      // An earlier check that left the availability unknown does not count as out of stock, so it
      // leads to no announcement.
      return *outcome.availability && (first || watch.observedAvailable == false);
    case AutomationWatchKind::availability:
      // The first check announces only when the expected text is already there; later ones
      // announce a change in either direction.
      if (first) return *outcome.availability && watch.expectedText && !watch.expectedText->isEmpty();
      return differs;
    case AutomationWatchKind::pageChange:
      return !first && differs;
  }
  return false;
}

}  // namespace

WatchOutcome evaluateWatch(const AutomationWatch& watch, const PageObservation& observation) {
  const QString text = PageObservation::normalizeText(observation.text);
  std::optional<double> price = observation.price;
  std::optional<bool> availability = observation.availability;
  // Text is searched for a price or stock label only under a selector, and only when the
  // observation brought no value of its own.
  if (!watch.selector.isEmpty()) {
    if (text.isEmpty()) fail("The saved selector matched no readable text.");
    if (watch.kind == AutomationWatchKind::price && !price) price = PageObservation::parsePrice(text);
    if (watch.kind == AutomationWatchKind::restock && !availability) {
      availability = PageObservation::parseAvailability(text);
    }
  }
  if (watch.kind == AutomationWatchKind::price && (!price || !std::isfinite(*price) || *price < 0)) {
    fail("No explicit price was found. Select the price on the open page.");
  }
  if (watch.currency && observation.priceCurrency &&
      watch.currency->compare(*observation.priceCurrency, Qt::CaseInsensitive) != 0) {
    fail("Observed currency does not match the saved target currency.");
  }
  // The expected text overrides any availability the observation reported, and upper and lower
  // case do not matter.
  if (watch.kind == AutomationWatchKind::availability && watch.expectedText &&
      !watch.expectedText->trimmed().isEmpty()) {
    availability = text.toLower().contains(watch.expectedText->trimmed().toLower());
  }
  if ((watch.kind == AutomationWatchKind::restock || watch.kind == AutomationWatchKind::availability) &&
      !availability) {
    fail("No availability signal was found. Add the text to match or select a stock label.");
  }
  if (watch.kind == AutomationWatchKind::pageChange && text.isEmpty()) {
    fail("The page had no readable content to compare.");
  }

  WatchOutcome outcome;
  outcome.value = valueText(watch, text, price, availability, observation.priceCurrency);
  // Prices are compared as shown, so 499.001 and 499.004 both count as "499.00", while another
  // currency text makes a new fingerprint.
  outcome.fingerprint = sha256(watch.kind == AutomationWatchKind::pageChange ? text : outcome.value);
  outcome.price = price;
  outcome.availability = availability;
  // A failed delivery is announced again even when the value stayed the same, until its
  // fingerprint is recorded as notified. The prefix must match the stored error text exactly.
  const bool announcementPending =
      watch.lastError && watch.lastError->startsWith(QStringLiteral("Notification delivery failed:")) &&
      watch.lastNotificationFingerprint != outcome.fingerprint;
  outcome.changed = announcementPending || changedByKind(watch, outcome);
  return outcome;
}

QString watchMessage(const AutomationWatch& watch, const QString& value) {
  switch (watch.kind) {
    case AutomationWatchKind::price:
      return watch.targetPrice ? QStringLiteral("Your target price was reached: %1.").arg(value)
                               : QStringLiteral("Price changed to %1.").arg(value);
    case AutomationWatchKind::restock:
      return QStringLiteral("The item is back in stock.");
    case AutomationWatchKind::availability:
      return QStringLiteral("Availability changed: %1.").arg(value);
    case AutomationWatchKind::pageChange:
      return QStringLiteral("The watched page content changed.");
  }
  return {};
}

}  // namespace varnel::services
