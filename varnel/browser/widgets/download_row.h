#pragma once

#include "foundation/provider_container.h"
#include "varnel/browser/widgets/download_row_look.h"
#include "varnel/security/download_safety.h"
#include "varnel_core/download_item.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QMenu;

namespace varnel::app {
class DownloadLocationNotifier;
}

namespace varnel::design {
class ElidedLabel;
class IconButton;
class MessageBar;
}  // namespace varnel::design

namespace varnel::services {
class DownloadNotifier;
}

namespace varnel::browser {

class DownloadProgressLine;
class DownloadTile;

// One download: its name, size, state and progress, and the actions that fit its state (pause or
// resume, cancel, retry, open, rename, delete), which it performs through the app's download holder.
// It asks before deleting and before opening a file the safety check calls risky. The card at the
// bottom of the browser shows a compact row; the downloads page shows full ones.
class DownloadRow : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kActionFailed =
      QStringLiteral("The file action could not complete. Check that the file still exists.");

  // Without `onOpenDownloads`, a tap on a row that cannot open its file does nothing.
  DownloadRow(foundation::ProviderContainer& container, DownloadItem item, bool compact,
              std::function<void()> onOpenDownloads = {}, QWidget* parent = nullptr);

  const DownloadItem& item() const { return item_; }
  // Shows a newer record of the download (or another download) in place.
  void setItem(const DownloadItem& item);
  void setCompact(bool compact);
  const DownloadRowLook& look() const { return look_; }

  // Runs one of the row's actions: "open", "rename", "delete", "cancel" or "retry".
  void runAction(const QString& action);
  // The options menu, built afresh each time it opens.
  QMenu* optionsMenu();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  using Downloads = std::shared_ptr<services::DownloadNotifier>;
  using ConfirmRisk = std::function<QCoro::Task<bool>(const security::DownloadSafetyAssessment&)>;
  using OnRename = std::function<QCoro::Task<bool>(const QString& name)>;

  // Callbacks are made by runAction: g++ 12 miscompiles lambdas with captures made inside coroutines.
  static QCoro::Task<void> open(QPointer<DownloadRow> self, Downloads downloads, QString id,
                                ConfirmRisk confirm);
  static QCoro::Task<bool> confirmOpen(QPointer<DownloadRow> self, QString storedName,
                                       security::DownloadSafetyAssessment assessment);
  static QCoro::Task<void> rename(QPointer<DownloadRow> self, QString storedName, OnRename onRename);
  static QCoro::Task<void> remove(QPointer<DownloadRow> self, Downloads downloads, QString id,
                                  QString shownName);
  static QCoro::Task<void> retry(QPointer<DownloadRow> self, Downloads downloads, QString id, QString setting,
                                 bool isPrivate);
  // The one notice of a failed action, unless the row has gone meanwhile.
  static void reportFailure(const QPointer<DownloadRow>& self, bool done);
  // The message bar where the user is: the nearest one the row's page or window holds (the downloads
  // page's own there, not the browser's behind it).
  static QPointer<design::MessageBar> messagesFor(QWidget* row);
  // A notice in that message bar, unless it has gone meanwhile.
  static void tell(const QPointer<design::MessageBar>& messages, const QString& message);

  void build();
  void apply();
  void applyForm();
  QColor errorColor() const;

  std::shared_ptr<services::DownloadNotifier> downloads_;
  std::shared_ptr<app::DownloadLocationNotifier> location_;
  DownloadItem item_;
  DownloadRowLook look_;
  bool compact_;
  std::function<void()> onOpenDownloads_;
  bool hovered_ = false;
  // A release acts only after a press the row saw: one held back, or made on a button, opens nothing.
  bool pressed_ = false;

  QHBoxLayout* layout_ = nullptr;
  DownloadTile* tile_ = nullptr;
  design::ElidedLabel* name_ = nullptr;
  design::ElidedLabel* meta_ = nullptr;
  DownloadProgressLine* progress_ = nullptr;
  QLabel* warning_ = nullptr;
  QLabel* error_ = nullptr;
  design::IconButton* toggle_ = nullptr;
  QWidget* check_ = nullptr;
  design::IconButton* cancel_ = nullptr;
  design::IconButton* retry_ = nullptr;
  design::IconButton* options_ = nullptr;
};

}  // namespace varnel::browser
