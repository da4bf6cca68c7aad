/*
 * Reads the page's document and one inspected element through scripts, keeps the answers as state
 * and hands that state to the tree and the property pane. Callbacks from those widgets change a
 * field and present again, or start one of the coroutines. fetchDom() replaces the snapshot and
 * then inspects a first element through runInspect(); runAddStyle() also ends there when the style
 * was applied. Two generation counters tell current answers from late ones: after waiting for the
 * page, a coroutine goes on only if the panel still exists and its number has not been overtaken.
 */
#include "varnel/devtools/elements_panel.h"

#include "foundation/async/spawn.h"
#include "varnel/devtools/ai_element_card.h"
#include "varnel/devtools/dom_tree_view.h"
#include "varnel/devtools/element_details.h"
#include "varnel/devtools/element_details_pane.h"
#include "varnel/devtools/inline_style_dialog.h"
#include "varnel/devtools/page_scripts.h"
#include "varnel/devtools/panel_kit.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/open_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace varnel::devtools {

ElementsPanel::ElementsPanel(PanelServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
  setObjectName(QStringLiteral("devtools-elements"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  header_ = new QWidget(this);
  auto* header = new QHBoxLayout(header_);
  header->setContentsMargins(8, 6, 8, 6);
  header->setSpacing(6);
  refresh_ = kit::glyphButton(
      DevToolsGlyph::refresh, QStringLiteral("Refresh document"), [this] { refresh(); }, this);
  refresh_->setObjectName(QStringLiteral("devtools-dom-refresh"));
  header->addWidget(refresh_);
  selector_ = new QLineEdit(header_);
  selector_->setObjectName(QStringLiteral("devtools-selector"));
  selector_->setPlaceholderText(QStringLiteral("Inspect a CSS selector"));
  selector_->setFont(kit::mono(this, 13));
  connect(selector_, &QLineEdit::returnPressed, this, [this] { inspect(selector_->text()); });
  header->addWidget(selector_, 1);
  inspectButton_ = kit::glyphButton(
      DevToolsGlyph::forward, QStringLiteral("Inspect element"), [this] { inspect(selector_->text()); },
      header_);
  inspectButton_->setObjectName(QStringLiteral("devtools-inspect"));
  header->addWidget(inspectButton_);
  column->addWidget(header_);
  column->addWidget(kit::divider(Qt::Horizontal, this));

  tree_ = new DomTreeView({[this](const QString& text) {
                             searchQuery_ = text.trimmed().toLower();
                             presentTree();
                           },
                           [this](const DomNode& node) { inspect(node.selector); },
                           [this](const DomNode& node) {
                             if (!expandedIds_.remove(node.id)) expandedIds_.insert(node.id);
                             presentTree();
                           }},
                          this);
  card_ = new AiElementCard([this] { services_.askAi(inspectorPrompt(selectedSelector_)); }, this);
  inspector_ = new ElementDetailsPane({[this](int view) {
                                         propertyTab_ = view;
                                         presentInspector();
                                       },
                                       [this](const QString& text) {
                                         // propertyMatches() searches lower-cased text, so "Color"
                                         // has to become "color" here to match.
                                         computedFilter_ = text.toLower();
                                         presentInspector();
                                       },
                                       [this] { addStyle(); }, services_.copyText},
                                      this);
  // The tree, the card and the property area move between a wide row and a narrow scrolling column;
  // they stay the same widgets, with their state.
  wideBody_ = new QWidget(this);
  auto* row = new QHBoxLayout(wideBody_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* treeSlot = new QWidget(wideBody_);
  wideTree_ = new QVBoxLayout(treeSlot);
  wideTree_->setContentsMargins(0, 0, 0, 0);
  row->addWidget(treeSlot, 6);
  row->addWidget(kit::divider(Qt::Vertical, wideBody_));
  auto* right = new QWidget(wideBody_);
  wideRight_ = new QVBoxLayout(right);
  wideRight_->setContentsMargins(0, 0, 0, 0);
  wideRight_->setSpacing(0);
  row->addWidget(right, 5);
  narrowBody_ = new QScrollArea(this);
  narrowBody_->setFrameShape(QFrame::NoFrame);
  narrowBody_->setWidgetResizable(true);
  narrowBody_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* holder = new QWidget(narrowBody_);
  narrowColumn_ = new QVBoxLayout(holder);
  narrowColumn_->setContentsMargins(0, 0, 0, 0);
  narrowColumn_->setSpacing(0);
  narrowColumn_->addWidget(kit::divider(Qt::Horizontal, holder));
  narrowColumn_->addStretch(1);
  narrowBody_->setWidget(holder);
  column->addWidget(wideBody_, 1);
  column->addWidget(narrowBody_, 1);
  arrange();
  present();
  refresh();
}

void ElementsPanel::refresh() {
  foundation::spawn(fetchDom(), QStringLiteral("Reading the page's elements"));
}

void ElementsPanel::inspect(const QString& selector) {
  foundation::spawn(runInspect(selector), QStringLiteral("Inspecting an element"));
}

void ElementsPanel::addStyle() { foundation::spawn(runAddStyle(), QStringLiteral("Adding an inline style")); }

QCoro::Task<> ElementsPanel::fetchDom() {
  const QPointer<ElementsPanel> self(this);
  const quint64 generation = ++domGeneration_;
  // Also overtakes an inspection or a style edit still under way, because both compare against
  // this counter and belong to the document being replaced.
  ++inspectGeneration_;
  loadingDom_ = true;
  domError_.reset();
  details_.reset();
  inspectError_.reset();
  inspecting_ = false;
  // The old snapshot is kept during the wait, since the tree's rows still refer to its nodes.
  present();
  const JsAnswer answer = co_await answerOf(services_.evaluateJs, page_scripts::domSnapshot());
  // self is tested first: domGeneration_ is a member and must not be read once the panel is gone.
  if (!self || generation != domGeneration_) co_return;
  if (isJsError(answer)) {
    failDom(*answer);
    co_return;
  }
  const foundation::Json result = decodeJsResult(answer);
  // A document still arriving shows what it has so far, and is read again once all of it is there, which
  // may be long before its load ends.
  if (const foundation::Json& parsing = jsMember(result, "parsing");
      parsing.is_boolean() && parsing.get<bool>()) {
    // Spawned before the snapshot is looked at, so a document with nothing usable yet is read
    // again too. Passing the generation along lets a newer read make this second one unnecessary.
    foundation::spawn(refreshOnceParsed(generation), QStringLiteral("Waiting for the page's elements"));
  }
  std::optional<DomSnapshot> snapshot = DomSnapshot::fromResult(result);
  if (!snapshot) {
    // An object without a snapshot may carry an error of its own, which is shown in preference to
    // the general text.
    if (!result.is_object()) {
      failDom(QStringLiteral("Open a webpage to inspect its elements."));
    } else {
      const foundation::Json& error = jsMember(result, "error");
      failDom(error.is_null() ? QStringLiteral("No document is available.") : jsText(error));
    }
    co_return;
  }
  // The rows point into the snapshot: they go before it is replaced.
  tree_->setSnapshot(nullptr);
  snapshot_ = std::move(snapshot);
  // Expansion starts afresh with the new snapshot; toggles made on the earlier one are not carried
  // over.
  expandedIds_ = snapshot_->initiallyExpanded();
  tree_->setSnapshot(&*snapshot_);
  loadingDom_ = false;
  present();
  // A document without a body falls back to its root, so a successful read still has an element to
  // inspect.
  const DomNode* body = snapshot_->findTag(QStringLiteral("body"));
  inspect(body ? body->selector : snapshot_->root.selector);
}

// Waits on a script in the page and refreshes only for a literal true. A read started meanwhile
// changes the generation, and this one then ends without a further refresh.
QCoro::Task<> ElementsPanel::refreshOnceParsed(quint64 generation) {
  const QPointer<ElementsPanel> self(this);
  const JsAnswer answer = co_await answerOf(services_.evaluateJs, page_scripts::documentParsed());
  // A failure means the document went: the next page's arrival reads that one.
  if (!self || generation != domGeneration_ || isJsError(answer)) co_return;
  if (decodeJsResult(answer) == foundation::Json(true)) refresh();
}

void ElementsPanel::failDom(const QString& message) {
  loadingDom_ = false;
  // Rows first, snapshot second: the rows refer to nodes that reset() destroys.
  tree_->setSnapshot(nullptr);
  snapshot_.reset();
  domError_ = message;
  present();
}

// Takes the selector by value because the coroutine can outlive the call that started it, and the
// caller's string may be gone when the page answers. A blank selector leaves the state as it is.
QCoro::Task<> ElementsPanel::runInspect(QString selector) {
  selector = selector.trimmed();
  if (selector.isEmpty()) co_return;
  const QPointer<ElementsPanel> self(this);
  const quint64 generation = ++inspectGeneration_;
  // setText() does not emit returnPressed, so filling the field after a tap in the tree starts no
  // second inspection.
  selector_->setText(selector);
  selectedSelector_ = selector;
  inspecting_ = true;
  inspectError_.reset();
  details_.reset();
  present();
  const JsAnswer answer = co_await answerOf(services_.evaluateJs, page_scripts::elementDetails(selector));
  if (!self || generation != inspectGeneration_) co_return;
  if (isJsError(answer)) {
    failInspect(*answer);
    co_return;
  }
  foundation::Json result = decodeJsResult(answer);
  if (!result.is_object()) {
    failInspect(QStringLiteral("The page did not return element data."));
    co_return;
  }
  if (const foundation::Json& error = jsMember(result, "error"); !error.is_null()) {
    failInspect(jsText(error));
    co_return;
  }
  // A "found" that is missing or not a boolean counts as not found.
  const foundation::Json& found = jsMember(result, "found");
  if (!found.is_boolean() || !found.get<bool>()) {
    failInspect(noElementMessage(selector));
    co_return;
  }
  details_ = std::move(result);
  // The pane drops its built views only for a different number, so this must go up even when the
  // same selector is inspected again, as after an added style.
  ++detailsVersion_;
  inspecting_ = false;
  present();
}

void ElementsPanel::failInspect(const QString& message) {
  inspecting_ = false;
  inspectError_ = message;
  present();
}

QCoro::Task<> ElementsPanel::runAddStyle() {
  const QPointer<ElementsPanel> self(this);
  // Both are taken before the dialog opens, so the style goes to the element selected at that
  // moment. If another inspection or a new read starts meanwhile, the numbers differ and the
  // declaration is dropped.
  const QString selector = selectedSelector_;
  const quint64 generation = inspectGeneration_;
  const QPointer<InlineStyleDialog> dialog = new InlineStyleDialog(this);
  co_await design::openDialog(dialog);
  // The dialog is a child of the panel and can be destroyed with it while open, so both pointers
  // are checked before it is read.
  if (!self || !dialog) co_return;
  const auto declaration = dialog->declaration();
  dialog->deleteLater();
  if (!declaration || generation != inspectGeneration_) co_return;
  const JsAnswer answer = co_await answerOf(
      services_.evaluateJs, page_scripts::inlineStyle(selector, declaration->first, declaration->second));
  if (!self || generation != inspectGeneration_) co_return;
  const foundation::Json result = decodeJsResult(answer);
  const foundation::Json& error = jsMember(result, "error");
  // Success needs a non-empty "applied" in an answer without an error; anything else ends in a
  // message.
  if (!isJsError(answer) && result.is_object() && error.is_null() &&
      !jsText(jsMember(result, "applied")).isEmpty()) {
    co_await runInspect(selector);
    co_return;
  }
  services_.showMessage(result.is_object() && !error.is_null()
                            ? jsText(error)
                            : QStringLiteral("The style could not be applied."));
}

void ElementsPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

// Moves the widgets only on the first call or when the width crosses kWideFrom, but sets the
// heights on each call, since the narrow tree's height follows the panel's.
void ElementsPanel::arrange() {
  const bool wide = width() >= kWideFrom;
  if (!arranged_ || wide != wide_) {
    arranged_ = true;
    wide_ = wide;
    if (wide) {
      wideTree_->addWidget(tree_);
      wideRight_->addWidget(card_);
      wideRight_->addWidget(inspector_, 1);
    } else {
      // Without the shared widgets the column holds a divider and a stretch. Inserting at 0, 2 and
      // 3 in this order gives tree, divider, card, inspector, stretch.
      narrowColumn_->insertWidget(0, tree_);
      narrowColumn_->insertWidget(2, card_);
      narrowColumn_->insertWidget(3, inspector_);
    }
    wideBody_->setVisible(wide);
    narrowBody_->setVisible(!wide);
  }
  if (wide) {
    // setFixedHeight() in the narrow branch sets both limits, so both are lifted here; otherwise
    // the widgets would keep their narrow heights.
    tree_->setMinimumHeight(0);
    tree_->setMaximumHeight(QWIDGETSIZE_MAX);
    inspector_->setMinimumHeight(0);
    inspector_->setMaximumHeight(QWIDGETSIZE_MAX);
  } else {
    // The body has what the header row and its divider leave.
    const double available = height() - header_->sizeHint().height() - 1;
    // A panel 500 high with a header of 40 leaves 459, and 0.48 of that rounds to 220. At a height
    // of 300 the share is only 124 and is raised to 170.
    tree_->setFixedHeight(static_cast<int>(std::clamp(std::round(0.48 * available), 170.0, 230.0)));
    inspector_->setFixedHeight(kNarrowPropertiesHeight);
  }
}

void ElementsPanel::present() {
  refresh_->setEnabled(!loadingDom_);
  presentTree();
  presentInspector();
}

void ElementsPanel::presentTree() {
  // The values fill State by position, so their order must follow its fields.
  tree_->present({snapshot_ ? &*snapshot_ : nullptr, &expandedIds_, searchQuery_, loadingDom_, domError_,
                  selectedSelector_});
}

void ElementsPanel::presentInspector() {
  inspector_->present({inspecting_, inspectError_, details_ ? &*details_ : nullptr, detailsVersion_,
                       propertyTab_, computedFilter_});
  card_->setAskEnabled(details_.has_value());
}

}  // namespace varnel::devtools
