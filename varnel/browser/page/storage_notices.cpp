#include "varnel/browser/page/storage_notices.h"

#include "varnel_design/kit/page_stack.h"
#include "varnel_design/kit/persistent_message.h"

#include <utility>

namespace varnel::browser {

namespace {

// Above the slots of the page's own lasting messages and of a reminder's notice, so none hides another.
constexpr int kAboveOtherNotices = 144;

}  // namespace

StorageNotices::StorageNotices(foundation::StorageAlerts& alerts, QWidget* window, Show show)
    : show_(std::move(show)), saveNotice_(new design::PersistentMessage(window, kAboveOtherNotices)) {
  saveNotice_->setObjectName(QStringLiteral("storage-notice"));
  QObject::connect(saveNotice_, &design::PersistentMessage::dismissed, saveNotice_, [this] {
    if (!failure_.isEmpty()) closedFailure_ = failure_;
  });
  // The stack raises the page it shows, the browser too when the page above it closes, over the notice;
  // the notice goes back on top once the stack is done.
  if (auto* pages = qobject_cast<design::PageStack*>(window)) {
    for (const auto shown : {&design::PageStack::pagePushed, &design::PageStack::pagePopped}) {
      QObject::connect(pages, shown, saveNotice_, &QWidget::raise, Qt::QueuedConnection);
    }
  }
  onTrouble(alerts.state());
  subscription_ = alerts.listen([this](const foundation::StorageTrouble& trouble) { onTrouble(trouble); });
}

// The notice is the window's child; it goes with this, which its signal reaches.
StorageNotices::~StorageNotices() { delete saveNotice_; }

void StorageNotices::onTrouble(const foundation::StorageTrouble& trouble) {
  if (trouble.dataSetAside && !toldSetAside_) {
    toldSetAside_ = true;
    show_(QString::fromUtf8(kSetAsideText));
  }
  failure_ = trouble.saveFailure;
  if (failure_.isEmpty()) {
    closedFailure_.clear();
    saveNotice_->dismiss();
  } else if (failure_ != closedFailure_ && saveNotice_->shownText() != failure_) {
    saveNotice_->present(failure_, {}, {});
  }
}

}  // namespace varnel::browser
