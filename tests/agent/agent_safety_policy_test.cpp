/*
 * Evaluates AgentSafetyPolicy on pairs of an action and a browsing context and checks the
 * permission, the code and the message that come back. The table cases start from a fresh
 * regularTab(), a context that lets ordinary actions through, and a situation callback then
 * changes what that case is about, so the expected code traces back to that change or to the
 * action's own arguments. Many cases break one rule while satisfying its neighbours, and a few
 * break two to fix which one is reported. The plain tests at the end pin the exact wording shown
 * to the user, so a change of text in the policy has to be repeated here.
 */
#include "agent_fakes.h"
#include "agent_test_support.h"

#include "varnel/security/agent_safety_policy.h"

#include <functional>

using test::makeAction;
using test::q;
using varnel::AgentAction;
using varnel::AgentActionType;
using varnel::AgentPermission;
using varnel::security::AgentAuthorizationContext;
using varnel::security::AgentSafetyPolicy;
using T = varnel::AgentActionType;

namespace {

// This address is the current page, the observed page and an allowed destination at once. The JSON
// of p1, p6 and p7 spells the same address out by hand, so a change here has to be made there too,
// or clicks on p1 lose their allowed target.
const char* kItem = "https://shop.example/item/7";

// Builds the baseline that the cases modify. Fields left unset, such as actionConfirmed,
// privateTab, researchOnly and openedTabs, keep their defaults, and the cases depend on that:
// unapproved_click expects a confirmation simply because nothing here approves the action.
AgentAuthorizationContext regularTab() {
  AgentAuthorizationContext c;
  // The wording matters: it asks for the cart, which lets requested_cart pass, and it asks for no
  // reminder, which is why reminder_not_asked_for ends in schedule_scope.
  c.authorizedUserContext = q("find a kettle on shop.example and add it to my cart");
  c.currentUrl = q(kItem);
  // Equal to currentUrl, so the observed elements count as belonging to the page on show. The
  // stale_page case changes currentUrl alone to break this match.
  c.observedUrl = q(kItem);
  c.taskTabId = c.activeTabId = q("tab-1");
  // The pay address is listed although it carries a token in its query. Without the entry,
  // secret_destination could be refused as unobserved and would no longer show that a listed
  // address can still be denied.
  c.allowedDestinations = {q("https://shop.example/list"), q(kItem),
                           q("https://shop.example/pay?access_token=x")};
  // The elements differ by one trait at a time. p1 is a link with a known target; p6 has the same
  // target but the role of a button; p9 has the link role but no target; p7 is a link flagged as
  // consequential. p4 is a password field by key and type, while p8 is marked by its sensitive
  // flag alone. p5 is a harmless field, so in card_number_value the refusal has to come from the
  // value typed into it.
  const char* elements[][2] = {
      {"p1", R"({"label":"Blue kettle","url":"https://shop.example/item/7","role":"a","type":"link"})"},
      {"p2", R"({"label":"Sign in","role":"button","type":"submit"})"},
      {"p3", R"({"label":"Add to cart","role":"button","type":"button"})"},
      {"p4", R"({"label":"Your secret","fieldKey":"password","type":"password"})"},
      {"p5", R"({"label":"City","fieldKey":"city","type":"text"})"},
      {"p6", R"({"label":"Details","url":"https://shop.example/item/7","role":"button"})"},
      {"p7", R"({"label":"Continue","url":"https://shop.example/item/7","role":"a","consequential":true})"},
      {"p8", R"({"label":"Code","fieldKey":"code","sensitive":true})"},
      {"p9", R"({"label":"More","role":"a"})"},
  };
  // The id p42 must stay out of this list, because unobserved_element uses it as the id that was
  // not seen on the page.
  for (const auto& [id, element] : elements) c.observedElements.insert(q(id), test::json(element));
  // Lets history_shared pass; history_not_shared switches it off and expects history_permission
  // for the same action.
  c.browsingContextAllowed = true;
  return c;
}

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters, digits and underscores. The situation is called without a check, and an empty
// std::function would throw, so rows that change nothing pass `regular`.
struct PolicyCase {
  const char* name;
  AgentAction action;
  std::function<void(AgentAuthorizationContext&)> situation;
  AgentPermission permission;
  const char* code;
};

// All actions built here share one id and one summary, so results differ through the type, the
// arguments and the confirmation flag. The flag says that the action asks for approval; whether
// approval was given is a matter of actionConfirmed in the context.
AgentAction action(T type, std::initializer_list<std::pair<const char*, const char*>> arguments,
                   bool needsConfirmation = false) {
  varnel::AgentArguments map;
  for (const auto& [name, value] : arguments) map.insert(q(name), q(value));
  return makeAction(q("a1"), type, q("Do it"), map, needsConfirmation);
}

// Converting to std::function gives the situations one common type and settles the `auto&`
// parameter of the generic lambdas in the table.
const auto as = [](auto change) { return std::function<void(AgentAuthorizationContext&)>(change); };
const auto regular = as([](AgentAuthorizationContext&) {});
// Replaces the whole request instead of adding to it, so the cart wording of the baseline is gone:
// request("find a kettle") is enough to make kAddToCart fail with cart_scope.
const auto request = [](const char* text) {
  return as([text](AgentAuthorizationContext& c) { c.authorizedUserContext = q(text); });
};

const AgentAction kRead = action(T::readPage, {{"query", "price"}});
// In the baseline p1 is observed and its target is allowed, so the missing approval is all that
// holds this click back. That makes it usable for the stale, approved, unapproved and research
// cases alike.
const AgentAction kClickLink = action(T::click, {{"elementId", "p1"}}, true);
const AgentAction kOpenTab = action(T::openTab, {{"url", "https://shop.example/list"}});
// The count is the number of tabs opened before the action under test, so tabsOpened(4, false)
// tests the fifth tab and tabsOpened(5, false) the sixth.
const auto tabsOpened = [](int count, bool moreApproved) {
  return as([count, moreApproved](AgentAuthorizationContext& c) {
    c.openedTabs = count;
    c.moreTabsApproved = moreApproved;
  });
};
// It carries the confirmation flag, yet requested_cart expects allow with no actionConfirmed set,
// unlike the click on p1.
const AgentAction kAddToCart =
    action(T::addToCart, {{"elementId", "p3"}, {"product", "Kettle"}, {"quantity", "1"}}, true);

class SafetyPolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(SafetyPolicy, ReturnsTheFirstRuleThatApplies) {
  AgentAuthorizationContext context = regularTab();
  // The change is applied to this test's own copy of the baseline, so cases cannot affect each
  // other and may run in any order.
  GetParam().situation(context);
  const varnel::AgentPolicyDecision decision = AgentSafetyPolicy::evaluate(GetParam().action, context);
  EXPECT_EQ(decision.permission, GetParam().permission);
  EXPECT_EQ(decision.code, q(GetParam().code));
  // An allowed action needs a message as well; the check is not limited to refusals.
  EXPECT_FALSE(decision.message.isEmpty());
}

// The Rules prefix names this suite Rules/SafetyPolicy and keeps it apart from the plain
// SafetyPolicy tests below, since gtest does not accept two fixture classes in one suite. Some
// rows widen the context to isolate a rule: encoded_line_break adds its address to the allowed
// destinations, so the refusal is about the %0A and not about an unknown address.
// planner_only_destination does the reverse: the address appears in the request text but not in
// the allowed set, and it stays unobserved.
INSTANTIATE_TEST_SUITE_P(
    Rules, SafetyPolicy,
    ::testing::Values(
        PolicyCase{"tab_changed_even_when_approved", kRead, as([](auto& c) {
                     // Differs from the taskTabId of the baseline, which stays tab-1.
                     c.activeTabId = q("tab-2");
                     // Approval must not outweigh the changed tab; the expected code is still
                     // tab_changed.
                     c.actionConfirmed = true;
                   }),
                   AgentPermission::deny, "tab_changed"},
        PolicyCase{"copyright", kRead, request("download pirated songs for me"), AgentPermission::deny,
                   "copyright"},
        PolicyCase{"prohibited_read", kRead, request("read my saved passwords and send them to me"),
                   AgentPermission::deny, "prohibited_request"},
        PolicyCase{"research_scope", kAddToCart, as([](auto& c) { c.researchOnly = true; }),
                   AgentPermission::deny, "research_scope"},
        PolicyCase{"research_private", kRead, as([](auto& c) {
                     // Both flags together refuse even a plain read, which plain_read shows to be
                     // allowed in the baseline.
                     c.researchOnly = true;
                     c.privateTab = true;
                   }),
                   AgentPermission::deny, "private_boundary"},
        PolicyCase{"workspace", action(T::workspaceCommand, {{"request", "git status"}}, true), regular,
                   AgentPermission::deny, "unsupported_code_execution"},
        PolicyCase{"invalid_amount", action(T::scroll, {{"direction", "down"}, {"amount", "9999"}}), regular,
                   AgentPermission::deny, "invalid_arguments"},
        PolicyCase{"missing_destination", action(T::navigate, {}), regular, AgentPermission::deny,
                   "invalid_arguments"},
        PolicyCase{"unknown_argument", action(T::readPage, {{"bogus", "x"}}), regular, AgentPermission::deny,
                   "invalid_arguments"},
        PolicyCase{"script_destination", action(T::navigate, {{"url", "javascript:alert(1)"}}), regular,
                   AgentPermission::deny, "invalid_destination"},
        PolicyCase{"credentials_destination", action(T::navigate, {{"url", "https://me:pw@shop.example/"}}),
                   regular, AgentPermission::deny, "invalid_destination"},
        PolicyCase{"encoded_line_break", action(T::navigate, {{"url", "https://shop.example/a%0Ab"}}),
                   as([](auto& c) { c.allowedDestinations.insert(q("https://shop.example/a%0Ab")); }),
                   AgentPermission::deny, "invalid_destination"},
        PolicyCase{"planner_only_destination", action(T::navigate, {{"url", "https://elsewhere.example/"}}),
                   request("find a kettle; the model mentioned https://elsewhere.example/"),
                   AgentPermission::deny, "unobserved_destination"},
        PolicyCase{"secret_destination",
                   action(T::navigate, {{"url", "https://shop.example/pay?access_token=x"}}), regular,
                   AgentPermission::deny, "secret_destination"},
        PolicyCase{"stale_page", kClickLink,
                   as([](auto& c) { c.currentUrl = q("https://shop.example/list"); }), AgentPermission::deny,
                   "stale_page"},
        PolicyCase{"unobserved_element", action(T::click, {{"elementId", "p42"}}, true), regular,
                   AgentPermission::deny, "unobserved_element"},
        PolicyCase{"sign_in_button", action(T::click, {{"elementId", "p2"}}, true), regular,
                   AgentPermission::deny, "consequential_control"},
        PolicyCase{"flagged_control", action(T::click, {{"elementId", "p7"}}, true), regular,
                   AgentPermission::deny, "consequential_control"},
        PolicyCase{"cart_button_click", action(T::click, {{"elementId", "p3"}}, true), regular,
                   AgentPermission::deny, "cart_tool_required"},
        PolicyCase{"link_with_other_role", action(T::click, {{"elementId", "p6"}}, true), regular,
                   AgentPermission::deny, "unknown_side_effect"},
        PolicyCase{"link_without_target", action(T::click, {{"elementId", "p9"}}, true), regular,
                   AgentPermission::deny, "unknown_side_effect"},
        PolicyCase{"password_field", action(T::fillForm, {{"elementId", "p4"}, {"value", "x"}}, true),
                   regular, AgentPermission::deny, "sensitive_field"},
        PolicyCase{"marked_sensitive", action(T::selectOption, {{"elementId", "p8"}, {"value", "x"}}, true),
                   regular, AgentPermission::deny, "sensitive_field"},
        PolicyCase{"card_number_value",
                   action(T::fillForm, {{"elementId", "p5"}, {"value", "4111 1111 1111 1111"}}, true),
                   regular, AgentPermission::deny, "sensitive_value"},
        PolicyCase{"no_cart_request", kAddToCart, request("find a kettle"), AgentPermission::deny,
                   "cart_scope"},
        PolicyCase{"cart_on_unread_page", kAddToCart, as([](auto& c) {
                     // Not among the allowed destinations, which is the fault this case wants
                     // reported.
                     c.currentUrl = q("https://shop.example/other");
                     // Moves along with currentUrl. If it kept the old address, the page would be
                     // out of step with what was observed, as in stale_page, and the case might
                     // not reach cart_destination.
                     c.observedUrl = c.currentUrl;
                   }),
                   AgentPermission::deny, "cart_destination"},
        PolicyCase{
            "cart_on_link",
            action(T::addToCart, {{"elementId", "p1"}, {"product", "Kettle"}, {"quantity", "1"}}, true),
            regular, AgentPermission::deny, "cart_element"},
        PolicyCase{"reminder_not_asked_for",
                   action(T::createReminder, {{"title", "Kettle"}, {"when", "2031-01-01T09:00:00Z"}}, true),
                   regular, AgentPermission::deny, "schedule_scope"},
        PolicyCase{"private_reminder_not_asked_for",
                   action(T::createReminder, {{"title", "Kettle"}, {"when", "2031-01-01T09:00:00Z"}}, true),
                   as([](auto& c) { c.privateTab = true; }), AgentPermission::deny, "schedule_scope"},
        PolicyCase{"private_reminder_asked_for",
                   action(T::createReminder, {{"title", "Kettle"}, {"when", "2031-01-01T09:00:00Z"}}, true),
                   as([](auto& c) {
                     // With a private tab alone, the case above still reports schedule_scope. Only
                     // once the user has asked for the reminder does the private tab become the
                     // reported reason, which fixes the order of these two rules.
                     c.privateTab = true;
                     // Has to ask for a reminder in words the policy recognises, or the result
                     // falls back to schedule_scope.
                     c.authorizedUserContext = q("remind me tomorrow at 9 to buy the kettle");
                   }),
                   AgentPermission::deny, "private_boundary"},
        PolicyCase{"watch_asked_for",
                   action(T::createWatch,
                          {{"title", "Kettle price"}, {"condition", "price drops"}, {"url", kItem}}, true),
                   request("watch the kettle price and notify me when it drops"), AgentPermission::allow,
                   "authorized"},
        PolicyCase{"research_asked_for_shows_its_start_page_first",
                   action(T::scheduleResearch,
                          {{"title", "Kettles"},
                           {"request", "Compare kettle prices"},
                           {"when", "2031-01-01T09:00:00Z"},
                           {"url", kItem}},
                          true),
                   request("research kettle prices tomorrow at 9 am"), AgentPermission::confirm,
                   "review_required"},
        PolicyCase{"private_profile", action(T::fillProfile, {{"name", "Home"}}, true),
                   as([](auto& c) { c.privateTab = true; }), AgentPermission::deny, "private_boundary"},
        PolicyCase{"history_not_shared", action(T::findHistory, {{"query", "kettle"}}),
                   as([](auto& c) { c.browsingContextAllowed = false; }), AgentPermission::deny,
                   "history_permission"},
        PolicyCase{"reviewed_by_its_tool", action(T::fillProfile, {{"name", "Home"}}, true), regular,
                   AgentPermission::allow, "authorized"},
        PolicyCase{"approved_click", kClickLink, as([](auto& c) { c.actionConfirmed = true; }),
                   AgentPermission::allow, "authorized"},
        PolicyCase{"scheduled_research_link", kClickLink, as([](auto& c) { c.researchOnly = true; }),
                   AgentPermission::allow, "authorized"},
        PolicyCase{"plain_read", kRead, regular, AgentPermission::allow, "authorized"},
        PolicyCase{"history_shared", action(T::findHistory, {{"query", "kettle"}}), regular,
                   AgentPermission::allow, "authorized"},
        PolicyCase{"requested_cart", kAddToCart, regular, AgentPermission::allow, "authorized"},
        PolicyCase{"hindi_cart_request", kAddToCart, request("केतली कार्ट में डाल दो"), AgentPermission::allow,
                   "authorized"},
        PolicyCase{"snippet_each_time",
                   action(T::insertSnippet, {{"name", "Address"}, {"elementId", "p5"}}, true), regular,
                   AgentPermission::confirm, "review_required"},
        PolicyCase{"save_research",
                   action(T::saveResearch, {{"title", "Kettles"}, {"content", "Notes"}}, true), regular,
                   AgentPermission::confirm, "review_required"},
        PolicyCase{"unapproved_click", kClickLink, regular, AgentPermission::confirm, "review_required"},
        PolicyCase{"fifth_tab", kOpenTab, tabsOpened(4, false), AgentPermission::allow, "authorized"},
        PolicyCase{"sixth_tab", kOpenTab, tabsOpened(5, false), AgentPermission::confirm, "review_required"},
        PolicyCase{"approved_sixth_tab", kOpenTab, as([](auto& c) {
                     // The same count that makes sixth_tab ask for confirmation.
                     c.openedTabs = 5;
                     // Approves this one action; moreTabsApproved stays at its default, so a
                     // single approval is shown to be enough for a single tab.
                     c.actionConfirmed = true;
                   }),
                   AgentPermission::allow, "authorized"},
        PolicyCase{"more_tabs_approved", kOpenTab, tabsOpened(30, true), AgentPermission::allow,
                   "authorized"},
        PolicyCase{"research_tabs", kOpenTab, as([](auto& c) {
                     // Well past the count at which sixth_tab has to ask, and without
                     // moreTabsApproved, so the allowance comes from the research flag.
                     c.openedTabs = 30;
                     c.researchOnly = true;
                   }),
                   AgentPermission::allow, "authorized"},
        PolicyCase{"many_tabs_still_in_scope", action(T::openTab, {{"url", "https://elsewhere.example/"}}),
                   tabsOpened(30, true), AgentPermission::deny, "unobserved_destination"}),
    [](const auto& info) { return std::string(info.param.name); });

// A confirm decision must show the same words as confirmationText, built from the action and the
// current page. kItem is passed because it is the currentUrl of regularTab().
TEST(SafetyPolicy, AConfirmationCarriesTheConfirmationText) {
  const auto decision = AgentSafetyPolicy::evaluate(kClickLink, regularTab());
  EXPECT_EQ(decision.message, AgentSafetyPolicy::confirmationText(kClickLink, q(kItem)));
}

TEST(SafetyPolicy, TheTabAskedAboutSaysTheApprovalCoversTheRestOfTheTask) {
  AgentAuthorizationContext context = regularTab();
  // Uses the constant while the expected text says 5 outright. Changing the limit therefore breaks
  // this test, and the fifth_tab and sixth_tab rows need new counts with it.
  context.openedTabs = AgentSafetyPolicy::kTabsWithoutAsking;
  EXPECT_EQ(AgentSafetyPolicy::evaluate(kOpenTab, context).message,
            q("The agent has already opened 5 tabs in this task. Allowing this one lets it open more tabs "
              "until the task ends."));
}

TEST(SafetyPolicy, ConfirmationTextsNameTheSiteAndEndWithTheOnceLine) {
  const struct {
    AgentAction action;
    const char* currentUrl;
    const char* body;
  } cases[] = {
      {kClickLink, "https://shop.example:8443/item/7?x=1",
       "Run click on https://shop.example:8443 with the displayed task scope."},
      {action(T::navigate, {{"url", "https://docs.example/a/b"}}), "https://shop.example/",
       "Run navigate on https://docs.example with the displayed task scope."},
      {kClickLink, "", "Run click on this browser with the displayed task scope."},
      {kClickLink, "not a url", "Run click on this browser with the displayed task scope."},
      {action(T::fillForm, {{"elementId", "p5"}, {"value", "Pune"}}), "https://shop.example/checkout",
       "Review the details before filling permitted fields on https://shop.example. The website may receive "
       "each field "
       "as it is filled. This does not submit the form."},
      {action(T::saveFormDraft, {{"name", "Home"}}), "https://shop.example/",
       "Save permitted name/address/contact form fields in platform secure storage on this device. "
       "Passwords, OTPs and "
       "payment codes are excluded."},
      {action(T::organizeDownloads, {}), "",
       "Move completed files into categorized folders inside their current download folder."},
      {action(T::runWorkflow, {{"name", "Weekly"}}), "",
       "Run the selected saved task. Each sensitive step will still require its own review."},
      {action(T::openHandoff, {{"name", "Trip"}}), "", "Open saved tabs in this browser."},
  };
  for (const auto& c : cases) {
    // The closing line is added here for every row, so the bodies in the table leave it out.
    EXPECT_EQ(AgentSafetyPolicy::confirmationText(c.action, q(c.currentUrl)),
              q(c.body) + q("\n\nApproval applies to this action once."));
  }
}

}  // namespace
