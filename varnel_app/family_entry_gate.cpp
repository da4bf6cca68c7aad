/*
 * Switches between the gate's own screen, onboarding and the app in a stacked layout. load() reads
 * the family status and the stored onboarding version into members, and apply() turns these and
 * the shared childActive flag into a view. apply() runs after a load, when that flag changes and
 * around opening child mode. A replaced screen goes through retire() and is deleted on a later
 * turn of the event loop. Coroutines check a QPointer to the gate after waiting, because it may be
 * destroyed meanwhile.
 */
#include "varnel_app/family_entry_gate.h"

#include "foundation/async/spawn.h"
#include "foundation/errors.h"
#include "varnel/services/family_mode_service.h"
#include "varnel_app/family_gate_screen.h"

#include <QStackedLayout>
#include <QTimer>

namespace varnel::app {

using pages::GateView;
using services::FamilyModeService;

// A screen and the container it read from, taken off the window and ended on the next turn of the
// event loop: the call that caused the switch may come from inside that very screen.
struct FamilyEntryGate::Retired {
  QPointer<QWidget> screen;
  // Null when just the screen was replaced and its successor goes on using the container.
  std::unique_ptr<foundation::ProviderContainer> container;
};

namespace {

// Takes the pointer by value, so it lives in the coroutine's frame. A screen that finishes after
// the gate has gone gets an exception instead of an apparent success.
QCoro::Task<void> completeThrough(QPointer<FamilyEntryGate> gate) {
  if (!gate) {
    throw foundation::StateError(FamilyEntryGate::kSetupNotSaved);
  }
  co_await gate->completeOnboarding();
}

}  // namespace

FamilyEntryGate::FamilyEntryGate(Parts parts, QWidget* parent)
    : QWidget(parent),
      parts_(std::move(parts)),
      family_(parts_.family ? parts_.family : &FamilyModeService::instance()),
      layers_(new QStackedLayout(this)) {
  setObjectName(QStringLiteral("family-entry-gate"));
  layers_->setContentsMargins(0, 0, 0, 0);
  own_ = new FamilyGateScreen(
      parts_.frame, [this] { openChild(); },
      [this] { foundation::spawn(load(), QStringLiteral("family gate: try again")); }, this);
  layers_->addWidget(own_);
  childActiveSubscription_ = FamilyModeService::childActive().listen([this](bool) { apply(); });
  connect(&resume_, &WindowResumeWatcher::resumed, this,
          [this] { foundation::spawn(load(), QStringLiteral("family gate: resumed")); });
  // The loading screen is the first frame: nothing is read before it is drawn.
  QTimer::singleShot(0, this, [this] { foundation::spawn(load(), QStringLiteral("family gate: start")); });
}

FamilyEntryGate::~FamilyEntryGate() {
  // Ended first, so that a childActive change during the teardown cannot call apply() on
  // half-deleted screens.
  childActiveSubscription_ = {};
  // Screens go before the containers whose holders they watch.
  delete child_.data();
  container_.reset();
  for (const auto& retired : retired_) {
    delete retired->screen.data();
  }
  retired_.clear();
}

void FamilyEntryGate::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Done on show because in the constructor window() may not yet be the top-level window the gate
  // ends up in.
  resume_.watch(window());
}

foundation::PreferenceStore::Source FamilyEntryGate::preferenceSource() const {
  return parts_.preferences ? parts_.preferences
                            : foundation::PreferenceStore::Source(&foundation::PreferenceStore::instance);
}

QCoro::Task<void> FamilyEntryGate::load() {
  const QPointer<FamilyEntryGate> self(this);
  // Copied to locals, as are the results below: after a co_await the gate may be gone, and its
  // members are touched again only past the self check.
  services::FamilyModeService* family = family_;
  const foundation::PreferenceStore::Source source = preferenceSource();
  std::optional<services::FamilyModeStatus> status;
  bool onboarded = false;
  bool failed = false;
  try {
    status = co_await family->status();
    foundation::PreferenceStore* store = co_await source();
    // Kept in step with the status even when the gate has gone meanwhile.
    FamilyModeService::childActive().set(status->childModeActive);
    // A missing key or a different version just leaves onboarded false; a stored value that is no
    // number counts as a failed load.
    if (store->contains(kVersionKey)) {
      const std::optional<qint64> version = store->getInt(kVersionKey);
      if (!version) {
        throw foundation::FormatError(QStringLiteral("The stored onboarding version is not a number."));
      }
      onboarded = *version == kOnboardingVersion;
    }
  } catch (...) {
    failed = true;
  }
  if (!self) {
    co_return;
  }
  if (failed) {
    // Forgets the previous status, so that after a failed read an outdated one does not go on
    // deciding the view.
    status_.reset();
    error_ = kLoadFailed;
  } else {
    status_ = status;
    onboarded_ = onboarded;
    error_.reset();
  }
  apply();
}

QCoro::Task<void> FamilyEntryGate::completeOnboarding() {
  const QPointer<FamilyEntryGate> self(this);
  // The flag is asked as well as status_, since it may have changed after the last load. No
  // status, before the first load or after a failed one, also refuses.
  if (!status_ || status_->childModeActive || FamilyModeService::childActive().state()) {
    throw foundation::StateError(kLeaveFamilyFirst);
  }
  const foundation::PreferenceStore::Source source = preferenceSource();
  foundation::PreferenceStore* store = co_await source();
  const bool stored = co_await store->setInt(kVersionKey, kOnboardingVersion);
  if (!stored) {
    throw foundation::StateError(kSetupNotSaved);
  }
  if (self) {
    // Reading the stored version back is what moves the gate on from onboarding.
    co_await self->load();
  }
}

void FamilyEntryGate::openChild() {
  foundation::spawn(runOpenChild(), QStringLiteral("family gate: open child mode"));
}

QCoro::Task<> FamilyEntryGate::runOpenChild() {
  // busy_ is set before the first co_await, so a second press during the opening ends here.
  if (busy_) {
    co_return;
  }
  const QPointer<FamilyEntryGate> self(this);
  services::FamilyModeService* family = family_;
  busy_ = true;
  apply();
  bool failed = false;
  try {
    co_await family->open(false);
    if (self) {
      // load() turns its read failures into error_ without throwing, so its message is not
      // replaced by kOpenFailed below.
      co_await self->load();
    }
  } catch (...) {
    failed = true;
  }
  if (!self) {
    co_return;
  }
  if (failed) {
    error_ = kOpenFailed;
  }
  busy_ = false;
  // load() applied while busy_ was still true, so the screen needs this second pass to leave its
  // busy state.
  apply();
}

void FamilyEntryGate::apply() {
  const GateView view = pages::decideGateView(status_, FamilyModeService::childActive().state(), onboarded_);
  own_->setState({status_.has_value(), busy_, error_});
  if (view == GateView::own) {
    // The container goes too: app, own screen, app again ends with a new container, while
    // onboarding to app keeps the same one.
    retire(true);
    view_ = view;
    layers_->setCurrentWidget(own_);
    return;
  }
  if (!container_) {
    container_ = parts_.newContainer();
  }
  // An unchanged view with a living child is left alone, so a reload when the window resumes keeps
  // the open screen.
  if (view != view_ || !child_) {
    retire(false);
    child_ = view == GateView::app ? parts_.app(*container_)
                                   : parts_.onboarding(*container_, [gate = QPointer<FamilyEntryGate>(this)] {
                                       return completeThrough(gate);
                                     });
    layers_->addWidget(child_);
  }
  view_ = view;
  layers_->setCurrentWidget(child_);
}

void FamilyEntryGate::retire(bool withContainer) {
  auto retired = std::make_unique<Retired>();
  retired->screen = child_;
  child_.clear();
  if (retired->screen) {
    layers_->removeWidget(retired->screen);
    // removeWidget takes the screen out of the layout but leaves it a child of its parent, so it
    // must be hidden until it is deleted.
    retired->screen->hide();
  }
  if (withContainer) {
    retired->container = std::move(container_);
  }
  // apply() comes here each time the own screen stays up, often with nothing to end; no timer is
  // queued then.
  if (!retired->screen && !retired->container) {
    return;
  }
  retired_.push_back(std::move(retired));
  QTimer::singleShot(0, this, [this] { disposeRetired(); });
}

void FamilyEntryGate::disposeRetired() {
  // The list is emptied before anything is deleted, so a retire() set off by a destructor fills a
  // fresh one. Two retirements in one turn queue two timers: the first ends both, the second finds
  // nothing.
  for (auto& retired : std::exchange(retired_, {})) {
    delete retired->screen.data();
    retired->container.reset();
  }
}

}  // namespace varnel::app
