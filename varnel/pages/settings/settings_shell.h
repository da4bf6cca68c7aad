#pragma once

#include "varnel/pages/settings/settings_category.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace varnel::browser {
class VarnelPageHeader;
class VarnelSearchField;
}  // namespace varnel::browser

namespace varnel::pages {

// The settings frame: a sidebar beside the content from 900 pixels on, else a list that opens one
// category at a time; the search over the categories; the back handling of the narrow list.
class SettingsShell : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWideFrom = 900;

  using SectionBuilder = std::function<QWidget*(QWidget* parent)>;

  SettingsShell(QList<SettingsCategory> categories, QString selectedId, std::function<void(QString)> onSelect,
                SectionBuilder sectionBuilder, QWidget* parent = nullptr);

  // The page chose another category (from the shell or from a link inside a section): the narrow
  // layout opens it and the content starts at the top.
  void setSelectedId(const QString& id);
  // Builds the content again, after what a section shows has changed.
  void refresh();

  // True when the request was used to go back from a category to the list.
  bool handleBack();

  bool isWide() const;
  bool showingDetail() const { return showingDetail_; }
  QString query() const { return query_; }
  browser::VarnelPageHeader* header() const { return header_; }
  QLineEdit* searchField() const;
  QScrollArea* contentScroll() const { return scroll_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void select(const QString& id);
  void back();
  void setQuery(const QString& text);
  void rebuild();
  void rebuildSidebar();
  QWidget* buildCategoryList(QWidget* parent);
  QWidget* buildSection(QWidget* parent);
  void scrollToTop();

  QList<SettingsCategory> categories_;
  QString selectedId_;
  std::function<void(QString)> onSelect_;
  SectionBuilder sectionBuilder_;
  QString query_;
  bool showingDetail_ = false;
  std::optional<bool> builtWide_;

  browser::VarnelPageHeader* header_;
  QWidget* sidebar_;
  QVBoxLayout* sidebarRows_;
  QWidget* searchRow_;
  browser::VarnelSearchField* search_;
  QWidget* clear_;
  QScrollArea* scroll_;
  QPointer<QWidget> content_;
};

}  // namespace varnel::pages
