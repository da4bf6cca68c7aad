/*
 * Runs the scripts that read a shop page, check a requested product, press its cart button and
 * read the cart, and compares their JSON answers with fixed expectations. A test loads a small
 * HTML page, observes it so that its controls get ids such as p0, and runs a script with the
 * runner's nonce and current URL. On the phone page window.onAdd decides what a press changes and
 * window.clicks counts the presses, so a verified add can be told from an unconfirmed one.
 */
#include "page_script_runner.h"

#include "varnel/agent/agent_page.h"

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using test::PageScriptRunner;
using varnel::agent::AgentPage;

// The header's h1 comes before the product's, so taking the first heading would give Shop as the
// product. The exchange offer carries an amount too, which must stay out of the price. The click
// listener looks up window.onAdd at the moment of the press, which lets a test replace it after
// the page has loaded.
const QString kPhonePage = QStringLiteral(
    "<body><header><h1>Shop</h1></header><main>"
    "<h1 id='productTitle'>Phone 15 Pro 256GB Black</h1>"
    "<span data-testid='price'>Rs. 1,29,900</span>"
    "<div>Bank offer: 10% instant discount with a credit card</div>"
    "<div>Exchange your old phone for up to Rs. 20,000</div>"
    "<div>In stock</div>"
    "<button id='add'>Add to cart</button></main>"
    "<div id='drawer'></div><script>"
    "window.clicks = 0;"
    "document.getElementById('add').addEventListener('click', () => { window.clicks += 1; window.onAdd(); });"
    "window.onAdd = () => {};"
    "</script></body>");

using Variant = QMap<QString, QString>;

class AgentPageShoppingTest : public testing::Test {
 protected:
  QString addButton() { return PageScriptRunner::idOf(runner_.observe(), QStringLiteral("Add to cart")); }
  // Without an id the product, variant and quantity are checked; with one, the script also judges
  // whether that control belongs to the product. A refusal arrives under error, a pass as success
  // with shopping.
  Json snapshot(const Variant& expected, const std::optional<QString>& id = std::nullopt) {
    return runner_.run(AgentPage::shoppingSnapshot(PageScriptRunner::kNonce, runner_.url(), expected, id));
  }

  PageScriptRunner runner_;
};

TEST_F(AgentPageShoppingTest, ReadsTheProductSnapshotOfAProductPage) {
  runner_.load(kPhonePage);

  const Json observation = runner_.observe();
  const Json& shopping = observation.at("shopping");

  EXPECT_EQ(shopping.at("product"), "Phone 15 Pro 256GB Black");
  EXPECT_EQ(shopping.at("productIdentityObserved"), true);
  EXPECT_EQ(shopping.at("color"), "Black");
  EXPECT_EQ(shopping.at("storage"), "256GB");
  // Text that the page doesn't give is an empty string, but an unseen quantity is null, so it
  // can't be mistaken for a number.
  EXPECT_EQ(shopping.at("size"), "");
  EXPECT_EQ(shopping.at("quantity"), nullptr);
  EXPECT_EQ(shopping.at("ordinaryPrice"), "Rs. 1,29,900");
  EXPECT_EQ(shopping.at("priceConflict"), false);
  EXPECT_EQ(shopping.at("bankOffer"), "Bank offer: 10% instant discount with a credit card");
  EXPECT_EQ(shopping.at("exchangeOffer"), "Exchange your old phone for up to Rs. 20,000");
  EXPECT_EQ(shopping.at("availability"), "In stock");
  EXPECT_EQ(shopping.at("sourceUrl"), "https://fixture.test/");
  // Compares the field names as a list, so a missing, extra or reordered field fails the test.
  EXPECT_EQ(std::vector<std::string>({"product", "productIdentityObserved", "color", "storage", "size",
                                      "quantity", "ordinaryPrice", "priceConflict", "bankOffer",
                                      "exchangeOffer", "availability", "sourceUrl", "observedAt", "note"}),
            [&] {
              std::vector<std::string> keys;
              for (const auto& item : shopping.items()) {
                keys.push_back(item.key());
              }
              return keys;
            }());
}

TEST_F(AgentPageShoppingTest, TheSelectionCheckRefusesAnotherModelOrAnUnseenQuantity) {
  runner_.load(kPhonePage);
  runner_.observe();
  const QString wrongModel = QStringLiteral(
      "The exact requested product and selected variant could not be verified. Read the product details or "
      "ask for "
      "the missing variant before adding.");

  // "Pro" is a word the request lacks.
  EXPECT_EQ(snapshot({{"product", "Phone 15"}, {"quantity", "1"}}).at("error"), wrongModel.toStdString());
  EXPECT_EQ(snapshot({{"product", "Phone 15 Pro"}, {"storage", "512 GB"}, {"quantity", "1"}}).at("error"),
            wrongModel.toStdString());
  // Product and storage match here, with 256 GB equal to 256GB, so it is the quantity that
  // refuses: the page shows none, and 2 can't be assumed.
  EXPECT_EQ(
      snapshot({{"product", "Phone 15 Pro"}, {"storage", "256 GB"}, {"quantity", "2"}}).at("error"),
      "The requested quantity is not visible on this product page. Select and verify it before adding.");

  // A quantity of 1 passes although the page shows none, and the title's Black does no harm
  // although the request doesn't name a colour.
  const Json passed = snapshot({{"product", "Phone 15 Pro"}, {"storage", "256 GB"}, {"quantity", "1"}});
  EXPECT_EQ(passed.at("success"), true);
  EXPECT_EQ(passed.at("shopping").at("product"), "Phone 15 Pro 256GB Black");
}

TEST_F(AgentPageShoppingTest, TwoDifferentPricesConflictAndOfferTextsAreNoPrices) {
  runner_.load(QStringLiteral(
      "<body><main><h1>Laptop X</h1><span data-testid='price'>Rs. 50,000</span>"
      "<span data-product-price>Rs. 52,000</span><span data-testid='price'>EMI from Rs. 4,000 monthly</span>"
      "</main></body>"));

  const Json shopping = runner_.observe().at("shopping");

  // With 50,000 and 52,000 both marked as prices, neither is picked: the price is left empty and
  // the conflict flag says why.
  EXPECT_EQ(shopping.at("ordinaryPrice"), "");
  EXPECT_EQ(shopping.at("priceConflict"), true);
}

TEST_F(AgentPageShoppingTest, AControlAmongSeveralAddButtonsIsNotTiedToTheProduct) {
  runner_.load(
      QStringLiteral("<body><main><h1>Bundle</h1><button>Add to cart</button>"
                     "<button aria-label='Add to basket'>Add</button></main></body>"));
  const Json observation = runner_.observe();

  // p0 and p1 are the two add buttons, one known by its text and the other by its label. Either id
  // is refused, even with an empty request, because the page has a second add control.
  for (const char* id : {"p0", "p1"}) {
    EXPECT_EQ(snapshot({}, QString::fromLatin1(id)).at("error"),
              "The cart control is not uniquely tied to the verified product.")
        << id;
  }
}

TEST_F(AgentPageShoppingTest, ACartDrawerOpenedLaterVerifiesTheAdd) {
  runner_.load(kPhonePage);
  // Replaces the hook after loading, since the page's own script sets it to do nothing. The item
  // appears 500 ms after the press, so the add script can pass only if it keeps looking at the
  // page for a while.
  runner_.fixture().runInMainWorld(
      QStringLiteral("window.onAdd = () => setTimeout(() => { document.getElementById('drawer').innerHTML ="
                     "  '<div data-testid=\"cart\"><div data-cart-item>Phone 15 Pro 256GB Black, Qty: "
                     "1</div></div>'; }, 500);"));

  const Json result = runner_.runAsync(
      AgentPage::addToCart({{"product", "Phone 15 Pro"}, {"storage", "256GB"}, {"quantity", "1"}},
                           addButton(), PageScriptRunner::kNonce, runner_.url()));

  EXPECT_EQ(result.at("success"), true);
  EXPECT_EQ(result.at("message"), "The requested product, variant and quantity are visible in the cart.");
  EXPECT_EQ(result.at("cartVerified"), true);
  EXPECT_EQ(result.at("verifiedItem").dump(), R"({"text":"Phone 15 Pro 256GB Black, Qty: 1","quantity":1})");
  // Waiting for the drawer must not lead to a second press, which could add the item twice.
  EXPECT_EQ(runner_.fixture().runInMainWorld(QStringLiteral("window.clicks")).toInt(), 1);
}

TEST_F(AgentPageShoppingTest, ABadgeCountAloneDoesNotVerifyTheAddAndTheControlIsUsedOnce) {
  runner_.load(kPhonePage);
  // The drawer gets a link with a count but no item text, so nothing there shows which product was
  // added.
  runner_.fixture().runInMainWorld(
      QStringLiteral("window.onAdd = () => { document.getElementById('drawer').innerHTML = '<a "
                     "href=\"/cart\">Cart (1)</a>'; };"));

  const Json result =
      runner_.runAsync(AgentPage::addToCart({{"product", "Phone 15 Pro"}, {"quantity", "1"}}, addButton(),
                                            PageScriptRunner::kNonce, runner_.url()));

  // success means here that the press was made; cartVerified stays false, and the message sends
  // the caller to the cart rather than to a second add.
  EXPECT_EQ(
      result.dump(),
      R"({"success":true,"cartVerified":false,"message":"The Add to cart control was used once. The exact cart )"
      R"(item is not yet verified. Open the observed cart link and use readCart before reporting success; do )"
      R"(not repeat the add."})");
  EXPECT_EQ(runner_.fixture().runInMainWorld(QStringLiteral("window.clicks")).toInt(), 1);
}

TEST_F(AgentPageShoppingTest, ASignInGateAfterTheClickAsksForSignIn) {
  runner_.load(kPhonePage);
  runner_.fixture().runInMainWorld(
      QStringLiteral("window.onAdd = () => { document.getElementById('drawer').innerHTML ="
                     "  '<div role=\"dialog\">Sign in to continue <input type=\"email\"></div>'; };"));

  const Json result =
      runner_.runAsync(AgentPage::addToCart({{"product", "Phone 15 Pro"}, {"quantity", "1"}}, addButton(),
                                            PageScriptRunner::kNonce, runner_.url()));

  // cartMutationStarted is true although the call failed, because the button had already been
  // pressed when the sign-in dialog appeared.
  EXPECT_EQ(
      result.dump(),
      R"({"success":false,"loginRequired":true,"url":"https://fixture.test/","cartMutationStarted":true})");
}

TEST_F(AgentPageShoppingTest, ACartPageWithoutCartMarkupIsReadFromItsMainArea) {
  runner_.load(QStringLiteral("<body><nav>Menu</nav><main><h2>Your cart is empty</h2></main></body>"),
               QUrl(QStringLiteral("https://shop.test/en/cart")));
  runner_.observe();

  const Json cart = runner_.run(AgentPage::readCart({}, PageScriptRunner::kNonce, runner_.url()));

  // Menu from the nav is absent from the text. An empty request leaves nothing to verify, hence
  // the null item and the false cartVerified on a successful read.
  EXPECT_EQ(
      cart.dump(),
      R"({"success":true,"url":"https://shop.test/en/cart","cartView":true,"emptyCart":true,"items":[],)"
      R"("text":"Your cart is empty","cartVerified":false,"verifiedItem":null,"loginRequired":false})");
}

}  // namespace
