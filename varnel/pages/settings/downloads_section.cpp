/*
 * Builds the downloads settings and stores what the user changes there. The folder button starts a
 * coroutine that asks for a folder, checks it, stores it and reports the result through the
 * context's notice; the switch writes its value directly to its holder. Both run as spawned tasks,
 * so the slots return without waiting for the write to end.
 */
#include "varnel/pages/settings/downloads_section.h"

#include "foundation/async/spawn.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/browser/widgets/page_kit/browser_settings_card.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/pages/settings/folder_chooser.h"
#include "varnel/pages/settings/settings_icons.h"
#include "varnel/pages/settings/settings_link.h"
#include "varnel_design/icons/account_glyphs.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/message_queue.h"
#include "varnel_design/kit/toggle_switch.h"

#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>

namespace varnel::pages {

DownloadsSection::DownloadsSection(SettingsContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
  setObjectName(QStringLiteral("settings-downloads-section"));
  auto location = context_.container->read(app::downloadLocationProvider);
  auto ask = context_.container->read(app::askWhereToSaveProvider);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);

  auto* choose = new design::IconButton(
      [](QPainter& painter, const QRectF& box, const QColor& color) {
        design::paintAccountGlyph(painter, design::AccountGlyph::document, box, color);
      },
      QStringLiteral("Choose download folder"), {40, 40});
  choose->setObjectName(QStringLiteral("settings-choose-download-folder"));
  // Set before the button is connected or handed out by chooseButton(), as the member has no
  // default value.
  choose_ = choose;
  connect(choose_, &QAbstractButton::clicked, this, [this] {
    foundation::spawn(chooseDownloadDirectory(), QStringLiteral("settings: download folder"));
  });

  auto* askSwitch = new design::ToggleSwitch;
  askSwitch->setObjectName(QStringLiteral("settings-switch-ask-where"));
  askSwitch->setAccessibleName(QStringLiteral("Ask where to save each file"));
  // The stored value is set before toggled is connected, so building the section does not write it
  // back.
  askSwitch->setChecked(ask->state());
  connect(askSwitch, &QAbstractButton::toggled, this, [ask](bool on) {
    foundation::spawn(ask->setAsk(on), QStringLiteral("settings: ask where to save"));
  });

  column->addWidget(new browser::BrowserSettingsCard(
      QStringLiteral("Download destination"), std::nullopt,
      {new browser::SettingsRow(new browser::PaintedIcon(settingsIcon(SettingsSection::downloads), 22),
                                QStringLiteral("Save files to"), location->state(), choose_),
       settingsDivider(),
       new browser::SettingsRow(nullptr, QStringLiteral("Ask where to save each file"),
                                QStringLiteral("Applies to downloads handled by VARNEL. Native Qt WebEngine "
                                               "downloads use the configured folder."),
                                askSwitch),
       settingsDivider(),
       new browser::SettingsRow(nullptr, QStringLiteral("Duplicate files get a new name"),
                                QStringLiteral("Existing files are preserved. Native downloads use a unique "
                                               "transfer folder."),
                                nullptr)},
      this));
  QLabel* note = browser::page_kit::plainLabel(
      QStringLiteral(
          "Downloads saved from private tabs remain on disk. Their download records stay in memory for "
          "that private session."),
      14, QFont::Normal, this);
  note->setWordWrap(true);
  note->setContentsMargins(16, 12, 16, 12);
  column->addWidget(new browser::BrowserSettingsCard(QStringLiteral("Files & private browsing"), std::nullopt,
                                                     {note}, this));
}

QCoro::Task<> DownloadsSection::chooseDownloadDirectory() {
  // The section can be deleted while the coroutine waits. The token is therefore taken, and the
  // context copied, before the first co_await; after it the code uses only these locals and static
  // text, not the other members.
  const foundation::async::LifetimeToken life = life_.token();
  const SettingsContext context = context_;
  auto chooser = context.container->read(folderChooserProvider);
  auto location = context.container->read(app::downloadLocationProvider);
  const std::optional<QString> chosen =
      co_await chooser->choose(this, QStringLiteral("Choose download folder"));
  // No folder chosen ends the task without a notice; a deleted section ends it too.
  if (!chosen || !life) co_return;
  const std::optional<QString> folder = co_await checkDownloadFolder(*chosen, chooser);
  if (!life) co_return;
  // An empty result means that the check turned the folder down; nothing has been stored at this
  // point.
  if (!folder) {
    context.notice(kFolderRefused, design::MessageQueue::kShort);
    co_return;
  }
  // The old folder is kept for the case that a failed setLocation() leaves the holder with a
  // changed state.
  const QString previous = location->state();
  try {
    co_await location->setLocation(*folder);
    context.notice(QStringLiteral("Download folder updated."), design::MessageQueue::kShort);
  } catch (const std::exception& failure) {
    qWarning() << "settings: download folder not stored:" << failure.what();
    // co_await is not allowed in a catch block, so putting the old folder back runs as its own
    // task. It is needed only if the state moved; otherwise the old value is still in place.
    if (location->state() != previous) {
      foundation::spawn(location->setLocation(previous), QStringLiteral("settings: keep download folder"));
    }
    context.notice(kFolderRefused, design::MessageQueue::kShort);
  }
}

}  // namespace varnel::pages
