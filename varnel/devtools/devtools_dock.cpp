/*
 * Lays out the dock's fixed controls once and swaps only the panel beneath them. State comes in
 * through setInputs, which decides whether to keep, refresh or replace the panel and then passes
 * the current lists to it. User actions go out through the callbacks in actions_ and services_,
 * and a chosen tab, position or size takes effect here with a later setInputs. The QPointers to
 * single panels empty themselves when a panel is deleted, so updates reach only the one that is
 * alive.
 */
#include "varnel/devtools/devtools_dock.h"

#include "varnel/devtools/ai_panel.h"
#include "varnel/devtools/application_panel.h"
#include "varnel/devtools/console_panel.h"
#include "varnel/devtools/devtools_header.h"
#include "varnel/devtools/devtools_resize_handle.h"
#include "varnel/devtools/devtools_tab_strip.h"
#include "varnel/devtools/devtools_tabs.h"
#include "varnel/devtools/elements_panel.h"
#include "varnel/devtools/network_panel.h"
#include "varnel/devtools/panel_kit.h"
#include "varnel/devtools/panel_viewport.h"
#include "varnel/devtools/performance_panel.h"
#include "varnel/devtools/sources_panel.h"
#include "varnel/workspace/workspace_page.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace varnel::devtools {

namespace {

constexpr double kCornerRadius = 22;

}  // namespace

DevToolsDock::DevToolsDock(Actions actions, PanelServices services, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), services_(std::move(services)) {
  setObjectName(QStringLiteral("devtools-dock"));
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The callbacks here and below look up actions_ and services_ when they fire, so the functions
  // must be set by then: calling an empty std::function throws.
  handle_ = new DevToolsResizeHandle([this](double delta) { actions_.onResize(delta); }, body);
  column->addWidget(handle_);
  header_ = new DevToolsHeader(
      {[this] { services_.askAi(QStringLiteral("Help me inspect and debug the current page.")); },
       [this](DevToolsPosition position) { actions_.onPositionSelected(position); },
       [this] { actions_.onClose(); }},
      body);
  column->addWidget(header_);
  tabs_ = new DevToolsTabStrip([this](int number) { actions_.onTabSelected(number); }, body);
  column->addWidget(tabs_);
  column->addWidget(kit::divider(Qt::Horizontal, body));
  panelHost_ = new QWidget(body);
  panelHost_->setObjectName(QStringLiteral("devtools-panel-area"));
  panelLayout_ = new QVBoxLayout(panelHost_);
  panelLayout_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(panelHost_, 1);

  content_ = new PanelViewport(body, 240, 360, this);
  content_->setObjectName(QStringLiteral("devtools-content"));
  auto* fill = new QVBoxLayout(this);
  // The margins keep the content off the outline that paintEvent draws at the left, top and right.
  // There is no margin at the bottom.
  fill->setContentsMargins(1, 1, 1, 0);
  fill->addWidget(content_);
}

DevToolsDock::~DevToolsDock() = default;

void DevToolsDock::setInputs(const DevToolsInputs& inputs, const DevToolsGeometry& geometry) {
  geometry_ = geometry;
  handle_->setPosition(geometry.position);
  refreshHeader();
  tabs_->setSelected(inputs.selectedTab);
  // The workspace shows the backend host, not the page: it keeps its panel, and the editor its unsaved
  // text, while the user browses.
  const QString key = inputs.selectedTab == kWorkspaceTab
                          ? QStringLiteral("workspace")
                          : inputs.pageKey + u'-' + QString::number(inputs.selectedTab);
  // True only on the build where loading ends, because pageLoading_ still holds the value of the
  // build before.
  const bool loaded = pageLoading_ && !inputs.pageLoading;
  // Several arrivals between two builds count as one change and lead to one refresh.
  const bool arrived = pageArrivals_ != inputs.pageArrivals;
  // Both values are stored whichever tab is selected, so an Elements panel opened later does not
  // refresh for a load or an arrival that was already over.
  pageLoading_ = inputs.pageLoading;
  pageArrivals_ = inputs.pageArrivals;
  // With the page key "3:about:blank" and tab 1 the key is "3:about:blank-1", so changing the
  // browser tab, the address or the tool tab replaces the panel. After discardPanel, panel_ is
  // null and the next call builds a new one even for the same key.
  if (!panel_ || key != panelKey_) {
    discardPanel();
    // Stored after discardPanel, which clears the key.
    panelKey_ = key;
    panel_ = makePanel(inputs.selectedTab, inputs);
    // Each panel scrolls in a view of its own, so a new one starts at its top. The Console is never laid
    // out taller than the space: its lines scroll inside it, and its command line stays in sight.
    panelArea_ = new PanelViewport(panel_, inputs.selectedTab == kConsoleTab ? 0 : 270, 380, panelHost_);
    panelLayout_->addWidget(panelArea_);
    panelArea_->show();
  } else if ((arrived || loaded) && elements_) {
    // The document shown now is the one to read, whatever the panel read before it came.
    elements_->refresh();
  }
  // A panel made just above gets the same lists again that its constructor took. A kept one gets
  // its news only here.
  if (console_) console_->setMessages(inputs.consoleMessages);
  if (network_) network_->setEvents(inputs.networkEvents);
  if (ai_) ai_->setLists(inputs.consoleMessages, inputs.networkEvents);
  update();
}

// Does nothing harmful without a panel, as deleting null is allowed. The member is set to null
// before the view is destroyed, so panelViewport() never returns a view that is being deleted.
void DevToolsDock::discardPanel() {
  // The panel goes at once, with its view: the dock only ever changes it from outside the panel's own
  // handlers.
  delete std::exchange(panelArea_, nullptr);
  panel_ = nullptr;
  panelKey_.clear();
}

// Only the panels also kept in a QPointer are updated by later calls of setInputs; the others work
// with what their constructors were given.
QWidget* DevToolsDock::makePanel(int number, const DevToolsInputs& inputs) {
  switch (number) {
    case kElementsTab:
      return elements_ = new ElementsPanel(services_, panelHost_);
    case kConsoleTab:
      return console_ = new ConsolePanel(inputs.consoleMessages, services_, panelHost_);
    case kSourcesTab:
      return new SourcesPanel(services_.evaluateJs, panelHost_);
    case kNetworkTab:
      return network_ = new NetworkPanel(inputs.networkEvents, panelHost_);
    case kApplicationTab:
      return new ApplicationPanel(services_, panelHost_);
    case kPerformanceTab:
      return new PerformancePanel(services_.evaluateJs, panelHost_);
    case kWorkspaceTab:
      return new workspace::WorkspacePage(services_.workspace(), services_.toggleAi, panelHost_);
    case kAskOlvekTab:
      return ai_ = new DevToolsAiPanel(inputs.consoleMessages, inputs.networkEvents, services_.askAi,
                                       panelHost_);
    default: {
      // An unknown number still gets a widget, because a null panel_ would make setInputs build
      // again on every call.
      auto* empty = new QWidget(panelHost_);
      empty->setObjectName(QStringLiteral("devtools-empty-panel"));
      return empty;
    }
  }
}

// Runs on new inputs and on each resize, since compactness follows the width: 639 px is compact,
// 640 is not.
void DevToolsDock::refreshHeader() {
  header_->setState(isCompact(), geometry_.canChangePosition, geometry_.position);
}

void DevToolsDock::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refreshHeader();
}

void DevToolsDock::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, 0);
  QPainterPath surface;
  if (geometry_.atBottom()) {
    // The path is left open along the bottom, so no outline is drawn there, while filling closes
    // it by itself.
    surface.moveTo(box.bottomLeft());
    surface.lineTo(box.left(), box.top() + kCornerRadius);
    surface.quadTo(box.topLeft(), QPointF(box.left() + kCornerRadius, box.top()));
    surface.lineTo(box.right() - kCornerRadius, box.top());
    surface.quadTo(box.topRight(), QPointF(box.right(), box.top() + kCornerRadius));
    surface.lineTo(box.bottomRight());
  } else {
    surface.addRect(box);
  }
  // A faint shadow above the surface, then the surface and its thin outline.
  for (int step = 1; step <= 3; ++step) {
    // Strokes 2, 4 and 6 px wide lie over each other, so the shadow is darkest at the edge. No
    // brush is set yet, and the fill that follows covers their inner half.
    painter.setPen(QPen(kit::tint(Qt::black, kit::isDark(this) ? 0.12 : 0.035), 2.0 * step));
    painter.drawPath(surface);
  }
  painter.setPen(QPen(kit::outline(this), 1));
  painter.setBrush(palette().color(QPalette::Window));
  painter.drawPath(surface);
}

}  // namespace varnel::devtools
