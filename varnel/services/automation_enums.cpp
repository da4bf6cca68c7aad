/*
 * Maps three enumerations to and from the names they are stored under. Each enumeration has one
 * constant table that serves both directions: nameOf scans it for a value, valueOf scans it for a
 * name, and the exported functions only choose the table. A new enumeration value therefore needs
 * a row here, or it can be neither written nor read back.
 */
#include "varnel/services/automation_enums.h"

#include <array>
#include <string_view>
#include <utility>

namespace varnel::services {

namespace {

// Names are UTF-16 views, so a QStringView can be compared with them without converting or
// allocating.
template <typename E, std::size_t N>
using NameTable = std::array<std::pair<E, std::u16string_view>, N>;

using S = AutomationStatus;
// The size has to equal the number of rows: a larger one compiles, but fills the rest with
// value-initialized pairs that have an empty name.
constexpr NameTable<S, 10> kStatusNames{{
    {S::idle, u"idle"},
    {S::scheduled, u"scheduled"},
    {S::checking, u"checking"},
    {S::unchanged, u"unchanged"},
    {S::changed, u"changed"},
    {S::notified, u"notified"},
    {S::error, u"error"},
    {S::paused, u"paused"},
    {S::complete, u"complete"},
    {S::invalidated, u"invalidated"},
}};

using K = AutomationWatchKind;
constexpr NameTable<K, 4> kKindNames{{
    {K::price, u"price"},
    {K::restock, u"restock"},
    {K::availability, u"availability"},
    {K::pageChange, u"pageChange"},
}};

using A = AutomationWorkflowAction;
constexpr NameTable<A, 5> kActionNames{{
    {A::navigate, u"navigate"},
    {A::observe, u"observe"},
    {A::capture, u"capture"},
    {A::fillDraft, u"fillDraft"},
    {A::aiRequest, u"aiRequest"},
}};

template <typename E, std::size_t N>
QString nameOf(const NameTable<E, N>& table, E value) {
  // A value without a row falls through the loop and yields a null QString.
  for (const auto& [entry, name] : table) {
    if (entry == value) return QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
  }
  return {};
}

template <typename E, std::size_t N>
std::optional<E> valueOf(const NameTable<E, N>& table, QStringView name) {
  for (const auto& [entry, entryName] : table) {
    // The comparison is exact, so "pagechange" does not find pageChange.
    if (name == QStringView(entryName.data(), static_cast<qsizetype>(entryName.size()))) return entry;
  }
  return std::nullopt;
}

}  // namespace

QString automationStatusName(AutomationStatus status) { return nameOf(kStatusNames, status); }
QString automationWatchKindName(AutomationWatchKind kind) { return nameOf(kKindNames, kind); }
QString automationWorkflowActionName(AutomationWorkflowAction action) { return nameOf(kActionNames, action); }

std::optional<AutomationStatus> automationStatusFromName(QStringView name) {
  return valueOf(kStatusNames, name);
}
std::optional<AutomationWatchKind> automationWatchKindFromName(QStringView name) {
  return valueOf(kKindNames, name);
}
std::optional<AutomationWorkflowAction> automationWorkflowActionFromName(QStringView name) {
  return valueOf(kActionNames, name);
}

}  // namespace varnel::services
