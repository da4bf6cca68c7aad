#pragma once

#include "varnel/browser/widgets/omnibox_suggestion_source.h"
#include "varnel/services/omnibox_choice.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;
class QScrollArea;

namespace varnel::services {
class FaviconSource;
}

namespace varnel::browser {

// A site's icon in a 24 x 24 box, or the host's first letter until the icon source has one.
class OmniboxFaviconBox : public QWidget {
  Q_OBJECT

 public:
  OmniboxFaviconBox(const QString& url, services::FaviconSource* icons, QWidget* parent = nullptr);

  bool hasImage() const { return image_.has_value(); }
  QString letter() const { return letter_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void load();

  QString url_;
  QString host_;
  QString letter_;
  services::FaviconSource* icons_;
  std::optional<QImage> image_;
};

// The dropdown under the address field: the line the toolbar has to say about the text, if any, with its
// button, then the rows the toolbar hands it, the highlighted one tinted, and the ask row last where the
// toolbar offers one. It reports a click on a row or on the line's button and handles no keys.
class OmniboxSuggestionsOverlay : public QWidget {
  Q_OBJECT

 public:
  using Pick = std::function<void(const OmniboxSuggestion&)>;
  using Ask = std::function<void(const QString&)>;

  OmniboxSuggestionsOverlay(Pick pick, Ask ask, services::FaviconSource* icons = nullptr,
                            QWidget* parent = nullptr);

  void setRows(const OmniboxSuggestionList& rows, const std::optional<OmniboxSuggestion>& askRow,
               int highlighted, const std::optional<services::OmniboxNote>& note = std::nullopt);
  // What the line's button does with the text the line is about.
  void setNoteAction(std::function<void(const QString& typed)> action) { noteAction_ = std::move(action); }
  // The row widget at index (0 .. n-1 the rows, n the ask row); null when there is none.
  QWidget* rowWidget(int index) const;
  int rowCount() const { return static_cast<int>(rows_.size()); }
  bool hasDivider() const;

  QSize sizeHint() const override;

 private:
  void rebuild();
  void addNote();
  void addAskRow(int count);

  Pick pick_;
  Ask ask_;
  services::FaviconSource* icons_;
  OmniboxSuggestionList rows_;
  std::optional<OmniboxSuggestion> askRow_;
  int highlighted_ = -1;
  std::optional<services::OmniboxNote> note_;
  std::function<void(const QString&)> noteAction_;
  QScrollArea* scroll_;
  QWidget* column_;
  QVBoxLayout* layout_;
};

}  // namespace varnel::browser
