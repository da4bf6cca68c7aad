/*
 * Shows the installed extensions and keeps the page in step with the manager. A row's switch or
 * menu calls the manager, and a changed list comes back through the listener, where rebuild renews
 * the banner text and replaces all the rows. The add form and the details open in bottom sheets
 * over the page, at most one of each kind at a time. Calls that may take a while are spawned as
 * coroutines, and messages_ tells the user about an added extension or a link that failed to open.
 */
#include "varnel/extensions/extensions_page.h"

#include "foundation/async/spawn.h"
#include "varnel/app/extension_manager_notifier.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/varnel_page_header.h"
#include "varnel/extensions/add_extension_sheet.h"
#include "varnel/extensions/extension_details_sheet.h"
#include "varnel/extensions/extension_page_rules.h"
#include "varnel/extensions/extension_row.h"
#include "varnel/extensions/store_compatibility_card.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/icons/tool_glyphs.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/sheet_overlay.h"
#include "varnel_platform/url_launcher.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace varnel::extensions {

namespace {

// The banner's tinted surface with the puzzle piece at its start.
class Banner : public QWidget {
 public:
  explicit Banner(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("extensions-banner")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = browser::page_kit::primary(this);
    tint.setAlphaF(0.08);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
    // The piece spans 18 to 42 pixels from the left, so the banner's layout, which starts its text
    // at 56, leaves a gap of 14. Moving one means moving the other.
    design::paintToolGlyph(painter, design::ToolGlyph::puzzle, QRectF(18, 18, 24, 24),
                           browser::page_kit::primary(this));
  }
};

}  // namespace

ExtensionsPage::ExtensionsPage(foundation::ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      manager_(container.read(app::extensionManagerProvider)),
      launcher_(container.read(platform::urlLauncherProvider)) {
  setObjectName(QStringLiteral("extensions-page"));
  setAutoFillBackground(true);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  add_ = new design::IconButton(
      [](QPainter& painter, const QRectF& box, const QColor& color) {
        design::paintBrowserSymbol(painter, design::BrowserSymbol::plus, box, color);
      },
      QStringLiteral("Add your own extension"), {40, 40});
  add_->setObjectName(QStringLiteral("extensions-add"));
  connect(add_, &QAbstractButton::clicked, this, [this] { showAddSheet(); });
  page->addWidget(new browser::VarnelPageHeader(QStringLiteral("Extensions"), {add_}, this));

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("extensions-list"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget(scroll);
  auto* centre = new QHBoxLayout(content);
  centre->setContentsMargins(16, 8, 16, 32);
  auto* holder = new QWidget(content);
  holder->setMaximumWidth(760);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* banner = new Banner(holder);
  auto* bannerColumn = new QVBoxLayout(banner);
  bannerColumn->setContentsMargins(56, 16, 18, 16);
  bannerColumn->setSpacing(4);
  bannerColumn->addWidget(
      browser::page_kit::plainLabel(QStringLiteral("Native VARNEL extensions"), 15, QFont::Bold, banner));
  banner_ = browser::page_kit::plainLabel(QString(), 13, QFont::Normal, banner);
  banner_->setObjectName(QStringLiteral("extensions-banner-text"));
  banner_->setWordWrap(true);
  bannerColumn->addWidget(banner_);
  column->addWidget(banner);
  storeCard_ = new StoreCompatibilityCard([this](const QUrl& link) { openLink(link); }, holder);
  column->addWidget(storeCard_);
  rowsColumn_ = new QVBoxLayout;
  rowsColumn_->setSpacing(12);
  column->addLayout(rowsColumn_);
  column->addStretch(1);
  // With no horizontal alignment given, Qt centres the capped holder. In a content width of 1000,
  // the margins leave 968, so 104 pixels stay free on each side of the 760.
  centre->addWidget(holder, 1, Qt::AlignTop);
  scroll->setWidget(content);
  page->addWidget(scroll, 1);
  messages_ = new design::MessageBar(this);

  subscription_ = manager_->listen([this](const QList<VarnelExtension>& extensions) { rebuild(extensions); });
  // Fills the page with the list as it stands. This comes last because rebuild needs banner_ and
  // rowsColumn_ to exist.
  rebuild(manager_->state());
}

QString ExtensionsPage::bannerText() const { return banner_->text(); }
AddExtensionSheet* ExtensionsPage::addSheet() const { return addSheet_; }
ExtensionDetailsSheet* ExtensionsPage::detailsSheet() const { return detailsSheet_; }

void ExtensionsPage::rebuild(const QList<VarnelExtension>& extensions) {
  banner_->setText(ExtensionPageRules::bannerText(extensions));
  // Later: the row whose switch or menu changed the list is still inside that signal.
  for (ExtensionRow* row : std::exchange(rows_, {})) {
    // Hidden at once, because the deletion waits for the event loop and the old rows would show
    // among the new ones until then.
    row->hide();
    row->deleteLater();
  }
  for (const VarnelExtension& extension : extensions) {
    // Made without a parent; adding it to rowsColumn_ puts it under the holder, which then owns
    // it.
    auto* row = new ExtensionRow(extension);
    // The handlers keep copies of the id, or of the whole extension for the details, because the
    // loop's reference is not theirs to hold once rebuild returns.
    const QString id = extension.manifest.id;
    connect(row, &ExtensionRow::enabledChanged, this, [this, id](bool enabled) {
      foundation::spawn(manager_->setEnabled(id, enabled), QStringLiteral("Switching an extension"));
    });
    connect(row, &ExtensionRow::detailsRequested, this, [this, extension] { showDetails(extension); });
    connect(row, &ExtensionRow::removeRequested, this,
            [this, id] { foundation::spawn(manager_->remove(id), QStringLiteral("Removing an extension")); });
    rowsColumn_->addWidget(row);
    rows_.append(row);
  }
}

void ExtensionsPage::showAddSheet() {
  if (addSheet_) return;
  // The function captures the manager and not the page, so an add still running does not reach
  // back through the page.
  auto* form = new AddExtensionSheet(
      [manager = manager_](ExtensionManifest manifest) { return manager->addCustom(std::move(manifest)); });
  auto* overlay = new design::BottomSheet(this, form, 0.85, 640);
  overlay->setObjectName(QStringLiteral("add-extension-overlay"));
  addSheet_ = form;
  // With the overlay as context, the connection ends when the overlay is deleted. The message goes
  // to the page's own bar, since the sheet is being dismissed.
  connect(form, &AddExtensionSheet::added, overlay, [this, overlay](const QString& name) {
    overlay->dismiss();
    messages_->queue().show(ExtensionPageRules::addedMessage(name), design::MessageQueue::kLong);
  });
  // Deleted from the event loop and not on the spot, because the overlay is still inside its own
  // signal here.
  connect(overlay, &design::SheetOverlay::closed, overlay, &QObject::deleteLater);
  overlay->open();
  form->nameField()->setFocus(Qt::OtherFocusReason);
}

void ExtensionsPage::showDetails(const VarnelExtension& extension) {
  // Asking for details while a details sheet is up does nothing. The open sheet goes on showing
  // the extension as it was when its row was built.
  if (detailsSheet_) return;
  auto* details = new ExtensionDetailsSheet(extension);
  auto* overlay = new design::BottomSheet(this, details, 0.7, 640);
  overlay->setObjectName(QStringLiteral("extension-details-overlay"));
  detailsSheet_ = details;
  connect(overlay, &design::SheetOverlay::closed, overlay, &QObject::deleteLater);
  overlay->open();
}

void ExtensionsPage::openLink(const QUrl& link) {
  // The lambda captures nothing and takes all it needs as parameters, which are kept in the
  // coroutine's frame. Captures would live in the lambda object, which is gone once openLink
  // returns, while the coroutine may still be waiting.
  auto open = [](std::shared_ptr<platform::UrlLauncher> launcher, QUrl url,
                 foundation::async::LifetimeToken life,
                 QPointer<design::MessageBar> messages) -> QCoro::Task<> {
    bool opened = false;
    // A standard exception counts the same as a false result: both end in the one failure message.
    try {
      opened = co_await launcher->openUrl(std::move(url));
    } catch (const std::exception&) {
      opened = false;
    }
    // The page or its message bar may have gone during the await, so both are checked before the
    // message is shown. A link that opened is not reported.
    if (!opened && life && messages) messages->queue().show(kLinkFailed, design::MessageQueue::kLong);
  };
  foundation::spawn(open(launcher_, link, life_.token(), messages_),
                    QStringLiteral("Opening an outside link"));
}

}  // namespace varnel::extensions
