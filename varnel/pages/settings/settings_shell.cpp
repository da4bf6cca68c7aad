/*
 * Lays out the settings as a sidebar beside the content when wide, and as a category list that
 * leads to one section when narrow. Three values decide what is shown: the selected id, the query
 * and whether a narrow window shows the detail. Methods change these and then call rebuild(),
 * which replaces the whole content and, when wide, the sidebar rows. A tap goes through select()
 * to the owner's callback, and the owner must answer with setSelectedId(), because the shell does
 * not change its selection itself.
 */
#include "varnel/pages/settings/settings_shell.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel/browser/widgets/page_kit/varnel_page_header.h"
#include "varnel/browser/widgets/page_kit/varnel_search_field.h"
#include "varnel/pages/settings/settings_icons.h"
#include "varnel/pages/settings/settings_link.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/icons/product_logo.h"
#include "varnel_design/kit/icon_button.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>

#include <algorithm>

namespace varnel::pages {

namespace {

// One category in the sidebar: highlighted, its title semi-bold, while selected.
class SidebarRow : public QWidget {
 public:
  SidebarRow(const SettingsCategory& category, bool selected, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), selected_(selected), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("settings-nav-") + category.id);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(category.title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(12);
    row->addWidget(new browser::PaintedIcon(settingsIcon(category.section), 20, std::nullopt, this));
    title_ =
        browser::page_kit::plainLabel(category.title, 14, selected ? QFont::DemiBold : QFont::Normal, this);
    row->addWidget(title_, 1);
  }

  // The width that shows the title whole, measured semi-bold as a selected row draws it, so the sidebar
  // keeps its width when the selection moves.
  int wholeWidth() const {
    QFont bold = title_->font();
    bold.setWeight(QFont::DemiBold);
    const QMargins margins = layout()->contentsMargins();
    // Adds up the row from left to right: margin, icon, gap, title, margin. With a title of 150 px
    // this is 12 + icon + 12 + 150 + 12, so 186 px plus the icon's width.
    return margins.left() + layout()->itemAt(0)->sizeHint().width() + layout()->spacing() +
           QFontMetrics(bold).horizontalAdvance(title_->text()) + margins.right();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!selected_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = browser::page_kit::primary(this);
    fill.setAlphaF(0.10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // The highlight is inset by 6 px at the sides and 1 px above and below: in a row of 240 by 38
    // px it covers x from 6 to 234 and y from 1 to 37.
    painter.drawRoundedRect(QRectF(rect()).adjusted(6, 1, -6, -1), 10, 10);
  }
  // Accepting the press keeps it from passing on to the parent widgets; the row acts on the
  // release.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      onTap_();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  bool selected_;
  std::function<void()> onTap_;
  QLabel* title_;
};

// The sidebar with its right border. It is 244 px wide, or as wide as its widest title needs beside the
// scroll bar of its rows when a larger text size would cut a title; it follows each new size of its rows.
class Sidebar : public QWidget {
 public:
  static constexpr int kWidth = 244;

  explicit Sidebar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settings-sidebar"));
    setFixedWidth(kWidth);
  }

  // Needs a scroll area that already has its widget, because the filter is installed on that
  // widget.
  void holdRows(QScrollArea* rows) {
    rows_ = rows;
    rows_->widget()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Qt sends this event to the rows' host when its layout has to be redone, for example after
    // rows were replaced or a font changed their size. The event is only observed and still
    // reaches the host.
    if (event->type() == QEvent::LayoutRequest) fitRows();
    return QWidget::eventFilter(watched, event);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(browser::page_kit::outline(this));
    painter.drawLine(width() - 1, 0, width() - 1, height());
  }

 private:
  void fitRows() {
    int widest = 0;
    for (const QWidget* child : rows_->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // The rows have no Q_OBJECT macro, so findChildren() cannot look for their type directly and
      // the cast picks them out.
      if (const auto* row = dynamic_cast<const SidebarRow*>(child))
        widest = std::max(widest, row->wholeWidth());
    }
    // With a scroll bar of 14 px, a widest row of 200 px needs 214 and the sidebar stays at 244,
    // while one of 250 px widens it to 264. The scroll bar's width is counted even while it is
    // hidden, so its appearance does not cut a title.
    const int width = std::max(kWidth, widest + rows_->verticalScrollBar()->sizeHint().width());
    if (width != this->width()) setFixedWidth(width);
  }

  QScrollArea* rows_ = nullptr;
};

void clearFocusedField(QWidget* within) {
  // Taking the focus away before a rebuild lets a line edit in the old section emit
  // editingFinished while it still exists. Focus outside the given widget is left alone.
  if (QWidget* focused = QApplication::focusWidget(); focused && within->isAncestorOf(focused)) {
    focused->clearFocus();
  }
}

}  // namespace

SettingsShell::SettingsShell(QList<SettingsCategory> categories, QString selectedId,
                             std::function<void(QString)> onSelect, SectionBuilder sectionBuilder,
                             QWidget* parent)
    : QWidget(parent),
      categories_(std::move(categories)),
      selectedId_(std::move(selectedId)),
      onSelect_(std::move(onSelect)),
      sectionBuilder_(std::move(sectionBuilder)) {
  setObjectName(QStringLiteral("settings-shell"));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  header_ = new browser::VarnelPageHeader(QStringLiteral("Settings"), {}, this);
  page->addWidget(header_);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  auto* sidebar = new Sidebar(this);
  sidebar_ = sidebar;
  auto* sidebarColumn = new QVBoxLayout(sidebar_);
  sidebarColumn->setContentsMargins(0, 8, 0, 8);
  sidebarColumn->setSpacing(2);
  auto* brand = new QHBoxLayout;
  brand->setContentsMargins(18, 8, 18, 16);
  brand->setSpacing(10);
  brand->addWidget(new design::ProductLogo(32, sidebar_));
  brand->addWidget(browser::page_kit::plainLabel(QStringLiteral("VARNEL"), 17, QFont::Bold, sidebar_), 1);
  sidebarColumn->addLayout(brand);
  // The rows scroll where a low window at a large text size has no room for all of them at their height.
  auto* rowsScroll = new QScrollArea(sidebar_);
  rowsScroll->setObjectName(QStringLiteral("settings-sidebar-scroll"));
  rowsScroll->setFrameShape(QFrame::NoFrame);
  rowsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rowsScroll->setWidgetResizable(true);
  rowsScroll->viewport()->setAutoFillBackground(false);
  auto* rowsHost = new QWidget(rowsScroll);
  auto* rowsColumn = new QVBoxLayout(rowsHost);
  rowsColumn->setContentsMargins(0, 0, 0, 0);
  sidebarRows_ = new QVBoxLayout;
  sidebarRows_->setSpacing(2);
  rowsColumn->addLayout(sidebarRows_);
  rowsColumn->addStretch(1);
  rowsScroll->setWidget(rowsHost);
  // QScrollArea::setWidget() switches background filling on for its widget, so it can be switched
  // off only after that call.
  rowsHost->setAutoFillBackground(false);
  // Has to follow setWidget() above, since holdRows() uses the scroll area's widget.
  sidebar->holdRows(rowsScroll);
  sidebarColumn->addWidget(rowsScroll, 1);
  body->addWidget(sidebar_);

  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  searchRow_ = new QWidget(this);
  searchRow_->setMaximumWidth(1040);
  searchRow_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* searchLayout = new QHBoxLayout(searchRow_);
  searchLayout->setContentsMargins(20, 12, 20, 8);
  searchLayout->setSpacing(6);
  search_ = new browser::VarnelSearchField(
      QStringLiteral("Search settings"), [this](const QString& text) { setQuery(text); }, searchRow_);
  search_->setObjectName(QStringLiteral("settings-search"));
  searchLayout->addWidget(search_, 1);
  auto* clear = new design::IconButton(
      [](QPainter& painter, const QRectF& box, const QColor& color) {
        design::paintBrowserSymbol(painter, design::BrowserSymbol::close, box, color);
      },
      QStringLiteral("Clear settings search"), {36, 36}, searchRow_);
  clear->setObjectName(QStringLiteral("settings-search-clear"));
  connect(clear, &QAbstractButton::clicked, this, [this] {
    // The explicit setQuery() makes the result independent of whether the field reports a change
    // made by code; if it did, the query is already empty and the second call returns at once.
    search_->field()->clear();
    setQuery({});
  });
  clear_ = clear;
  searchLayout->addWidget(clear_);
  column->addWidget(searchRow_, 0, Qt::AlignHCenter);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("settings-content-scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  column->addWidget(scroll_, 1);
  body->addLayout(column, 1);
  page->addLayout(body, 1);
  // Runs last because it uses the header, sidebar, search row and scroll area made above. It also
  // calls the section builder, which must therefore be ready before the shell is constructed.
  rebuild();
}

bool SettingsShell::isWide() const { return width() >= kWideFrom; }

QLineEdit* SettingsShell::searchField() const { return search_->field(); }

void SettingsShell::setSelectedId(const QString& id) {
  if (id == selectedId_) return;
  selectedId_ = id;
  showingDetail_ = true;
  rebuild();
  // rebuild() restores the old scroll position, which belongs to the previous section. The jump to
  // the top waits for the next event loop turn, and the timer is dropped if the shell is destroyed
  // before that.
  QTimer::singleShot(0, this, [this] { scrollToTop(); });
}

// Deletes the current content before it returns, so a caller that may be inside a signal from one
// of its controls has to queue this call.
void SettingsShell::refresh() { rebuild(); }

bool SettingsShell::handleBack() {
  // Back is used up here only when a narrow window shows a section; in the other cases false
  // leaves it to the caller.
  if (isWide() || !showingDetail_) return false;
  back();
  return true;
}

void SettingsShell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Rebuilds only when the width crosses kWideFrom, not on each resize. This also corrects the
  // first build, which ran in the constructor before a layout had given the shell its size.
  if (builtWide_ != isWide()) rebuild();
}

void SettingsShell::select(const QString& id) {
  clearFocusedField(this);
  // The query must be empty before the rebuild below, or the list of matches would be shown in
  // place of the chosen section. The field is then emptied with its signals blocked, so no query
  // callback runs in the middle of the selection.
  query_.clear();
  {
    const QSignalBlocker quiet(search_->field());
    search_->field()->clear();
  }
  showingDetail_ = true;
  // setSelectedId() ignores an id that is already selected, so that case is rebuilt here. It
  // happens in a narrow window when the user goes back to the list and taps the same category
  // again.
  if (id == selectedId_) {
    rebuild();
  } else {
    onSelect_(id);
  }
  scrollToTop();
}

void SettingsShell::back() {
  clearFocusedField(this);
  showingDetail_ = false;
  rebuild();
  scrollToTop();
}

void SettingsShell::setQuery(const QString& text) {
  // Typing rebuilds the content on each change, but the search field lies outside the scroll area
  // and so keeps its focus and cursor.
  if (text == query_) return;
  query_ = text;
  rebuild();
}

void SettingsShell::rebuild() {
  const bool wide = isWide();
  builtWide_ = wide;
  // Stays null when no category has the selected id; the header then reads "Settings" and the
  // section gets no heading.
  const SettingsCategory* selected = nullptr;
  for (const SettingsCategory& category : categories_) {
    if (category.id == selectedId_) {
      selected = &category;
      break;
    }
  }
  const bool detail = !wide && showingDetail_;
  header_->titleLabel()->setText(detail && selected ? selected->title : QStringLiteral("Settings"));
  header_->setTitleCentred(!wide);
  header_->backButton()->setToolTip(detail ? QStringLiteral("Back to settings") : QStringLiteral("Back"));
  sidebar_->setVisible(wide);
  // The hidden rows of a narrow window are left as they were. They cannot appear outdated, because
  // crossing to the wide layout rebuilds them.
  if (wide) rebuildSidebar();
  searchRow_->setVisible(wide || !showingDetail_);
  clear_->setVisible(!query_.isEmpty());

  // A query of two spaces shows the clear button, since it is not empty, but not the list, since
  // nothing is left after trimming. Without a query, a wide window always shows a section.
  const bool listing = !query_.trimmed().isEmpty() || (!wide && !showingDetail_);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("settings-content"));
  auto* outer = new QHBoxLayout(content);
  outer->setContentsMargins(20, 8, 20, 24);
  auto* inner = new QWidget(content);
  inner->setMaximumWidth(1040);
  inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  if (listing) {
    column->addWidget(buildCategoryList(inner));
  } else {
    if (wide && selected) {
      QLabel* heading = browser::page_kit::plainLabel(selected->title, 24, QFont::Bold, inner);
      heading->setObjectName(QStringLiteral("settings-section-title"));
      column->addWidget(heading);
      column->addSpacing(8);
    }
    column->addWidget(buildSection(inner));
  }
  column->addStretch(1);
  // The column takes the width there is up to its maximum, and the spacers share what is left so it
  // stays centred; aligning it instead would shrink it to its contents' hint and clip wrapped rows.
  outer->addItem(new QSpacerItem(0, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
  outer->addWidget(inner, 0, Qt::AlignTop);
  outer->addItem(new QSpacerItem(0, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
  // The position is kept so that a refresh does not move the page under the user. The scroll bar
  // limits the value to its range: 600 becomes 250 if the new content scrolls only that far.
  const int scrolled = scroll_->verticalScrollBar()->value();
  delete scroll_->takeWidget();
  scroll_->setWidget(content);
  content_ = content;
  scroll_->verticalScrollBar()->setValue(scrolled);
}

void SettingsShell::rebuildSidebar() {
  while (QLayoutItem* item = sidebarRows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const SettingsCategory& category : categories_) {
    // The row starts with the sidebar as parent, but adding it to this nested layout moves it to
    // the rows' host, where fitRows() looks for it.
    sidebarRows_->addWidget(new SidebarRow(
        category, category.id == selectedId_, [this, id = category.id] { select(id); }, sidebar_));
  }
}

QWidget* SettingsShell::buildCategoryList(QWidget* parent) {
  auto* list = new QWidget(parent);
  list->setObjectName(QStringLiteral("settings-categories"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bool first = true;
  for (const SettingsCategory& category : categories_) {
    // A blank query matches each category, so the same loop builds the full list of a narrow
    // window and the search results.
    if (!category.matches(query_)) continue;
    if (!first) column->addWidget(settingsDivider(list));
    first = false;
    browser::IconPainter icon = settingsIcon(category.section);
    if (category.section == SettingsSection::account) {
      // Wraps the painter so that it ignores the colour it is given and uses the primary one. The
      // inner painter is copied into the capture before the assignment, so the new function does
      // not call itself.
      icon = [icon, primary = browser::page_kit::primary(this)](
                 QPainter& painter, const QRectF& box, const QColor&) { icon(painter, box, primary); };
    }
    auto* row = new SettingsLink(
        icon, category.title, {}, [this, id = category.id] { select(id); }, list);
    row->setObjectName(QStringLiteral("settings-category-") + category.id);
    column->addWidget(row);
  }
  // The flag is still true only if no category matched, since the first match clears it.
  if (first) {
    QLabel* title =
        browser::page_kit::plainLabel(QStringLiteral("No matching settings"), 17, QFont::DemiBold, list);
    title->setObjectName(QStringLiteral("settings-no-match"));
    title->setAlignment(Qt::AlignHCenter);
    column->addSpacing(32);
    column->addWidget(title);
    QLabel* hint = browser::page_kit::plainLabel(
        QStringLiteral("Try a category or a word such as theme, downloads or privacy."), 14, QFont::Normal,
        list);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    browser::page_kit::setMuted(hint);
    column->addWidget(hint);
  }
  return list;
}

QWidget* SettingsShell::buildSection(QWidget* parent) {
  QWidget* section = sectionBuilder_ ? sectionBuilder_(parent) : nullptr;
  // An empty widget stands in when there is no builder or it returns null, so rebuild() has
  // something to add in either case.
  return section ? section : new QWidget(parent);
}

void SettingsShell::scrollToTop() {
  if (content_) scroll_->verticalScrollBar()->setValue(0);
}

}  // namespace varnel::pages
