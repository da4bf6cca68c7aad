/*
 * Works out two things for the assistant panel's header from plain values: the allowance text
 * shown to a guest and the entries of its options menu. Both functions hold no state, so the
 * answer is only as fresh as the arguments, and a change of sign-in or agent state needs a new
 * call.
 */
#include "varnel/browser/widgets/assistant/panel_header_rules.h"

#include "varnel/services/guest_manager.h"

#include <algorithm>

namespace varnel::browser {

std::optional<QString> guestAllowanceText(bool signedIn, int guestMessageCount) {
  if (signedIn) return std::nullopt;
  // Clamped at zero, so a count past the limit still reads "0 free" and not a negative number.
  const int left = std::max(0, services::GuestManager::kGuestMessageLimit - guestMessageCount);
  return QString::number(left) + QStringLiteral(" free");
}

// Text and value are separate because the two voice entries change their wording with the current
// setting while their value stays the same.
QList<PanelMenuItem> panelMenuItems(const PanelMenuSituation& s) {
  QList<PanelMenuItem> items{
      {QStringLiteral("New conversation"), QStringLiteral("new")},
      {QStringLiteral("AI Context"), QStringLiteral("context")},
      {QStringLiteral("Browser agent"), QStringLiteral("agent"), !s.agentRunning && !s.busy, s.agentMode},
      {s.spokenAnswers ? QStringLiteral("Turn off spoken answers") : QStringLiteral("Read answers aloud"),
       QStringLiteral("voice")},
      {s.voiceCommands ? QStringLiteral("Turn off voice commands") : QStringLiteral("Enable voice commands"),
       QStringLiteral("voiceCommands")},
  };
  // A guest gets seven entries and a signed-in user six; Privacy is appended afterwards so that it
  // stays last in both cases.
  if (!s.signedIn) items.append({QStringLiteral("Sign in to OLVEK"), QStringLiteral("account")});
  items.append({QStringLiteral("Privacy"), QStringLiteral("privacy")});
  return items;
}

}  // namespace varnel::browser
