#pragma once

#include "varnel/browser/widgets/omnibox_suggestion_source.h"
#include "varnel/services/omnibox_choice.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;

namespace foundation::async {
class TimerHandle;
}

namespace varnel::services {
class FaviconSource;
}

namespace varnel::design {
class AnchoredPopup;
class IconButton;
class ProgressRing;
}  // namespace varnel::design

namespace varnel::browser {

class OmniboxField;
class OmniboxSuggestionsOverlay;
class SearchEngineSelectorButton;

// The active tab's facts as the browser page passes them on every rebuild.
struct ToolbarInputs {
  QString address;
  bool canGoBack = false;
  bool canGoForward = false;
  bool loading = false;
  bool secure = false;
  int tabCount = 0;
  bool assistantBusy = false;
  bool assistantPanelOpen = false;
  bool bookmarked = false;
  bool wide = true;
  bool showReload = true;
  bool isPrivate = false;
};

// One callback per action; the toolbar changes nothing itself.
struct ToolbarCallbacks {
  std::function<void()> back;
  std::function<void()> forward;
  std::function<void()> reload;
  std::function<void()> stop;
  std::function<void(const QString&)> submit;
  // A web search the user chose for the text, whatever it reads as.
  std::function<void(const QString&)> search;
  std::function<void()> menu;
  std::function<void()> newTab;
  std::function<void()> tabSwitcher;
  std::function<void()> siteInformation;
  std::function<void()> askAssistant;
  std::function<void()> bookmark;
  std::function<void(const QString&)> switchToTab;
  // Tab in the field, or past the row's last button: the keys go on to the page, past the bars, which F6
  // reaches.
  std::function<void()> toPage;
  std::function<QString()> searchEngineId;
  std::function<void(const QString&)> setSearchEngine;
};

// The row around the omnibox. It owns only the edit: the field text, the dropdown rows, the highlight
// and the pending completion request.
class VarnelToolbar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCompletionDelayMs = 180;

  VarnelToolbar(ToolbarCallbacks callbacks, std::shared_ptr<OmniboxSuggestionSource> suggestions,
                services::FaviconSource* icons = nullptr, QWidget* parent = nullptr);
  ~VarnelToolbar() override;

  void setInputs(const ToolbarInputs& inputs);
  const ToolbarInputs& inputs() const { return inputs_; }

  // The shell's focus handle: it may focus the field for its own shortcuts.
  OmniboxField* field() const { return field_; }
  OmniboxSuggestionsOverlay* dropdown() const { return dropdown_; }
  bool editing() const { return editing_; }
  int highlighted() const { return highlighted_; }
  const OmniboxSuggestionList& suggestions() const { return suggestions_; }
  bool dropdownShown() const;
  // The line shown under the field about the text, if any.
  const std::optional<services::OmniboxNote>& note() const { return note_; }
  // F6's stop after the field: the keys go to the first of the row's buttons that can be pressed, and the
  // arrows, Tab and Shift+Tab move through the row's buttons from there. False when none can be.
  bool focusButtons();
  // Takes up text the user chooses for (services::OmniboxChoice) that came from elsewhere than the field:
  // the field holds it, with its rows and what Enter says about it.
  void offerChoice(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildRow();
  void applyInputs();
  void applyGlyphs();
  void onFocusChanged(bool focused, Qt::FocusReason reason);
  void onFieldEdited();
  // The display address, fitted to the field and shown from its start.
  void showDisplayAddress();
  void refreshLocalSuggestions();
  void requestCompletions(const QString& text);
  static QCoro::Task<void> fetchCompletions(QPointer<VarnelToolbar> self,
                                            std::shared_ptr<OmniboxSuggestionSource> source, QString text);
  bool handleKey(QKeyEvent* event);
  void submit();
  void handleSuggestion(const OmniboxSuggestion& row);
  void handleAskVarnel(const QString& text);
  // Whether the list offers the row that hands the field's text to the assistant
  // (services::OmniboxChoice::offersToAsk).
  bool offersToAsk() const;
  // The row's buttons, from left to right, and those of them that can be pressed now.
  QList<design::IconButton*> rowButtons() const;
  QList<design::IconButton*> pressableButtons() const;
  // The keys move `step` buttons on from `from`: round the row, or else out of it at its ends, to the field
  // before it and the page after it.
  void moveAmongButtons(design::IconButton* from, int step, bool round);
  void endEditing();
  void showDropdown();
  void placeDropdown();

  ToolbarCallbacks callbacks_;
  std::shared_ptr<OmniboxSuggestionSource> source_;
  services::FaviconSource* icons_;
  ToolbarInputs inputs_;
  // The part of the address that the field can show, of which the display address is made.
  QString shownAddress_;
  // What the buttons' glyphs were last drawn from.
  struct Glyphs {
    bool loading = false;
    bool isPrivate = false;
    bool bookmarked = false;
    int tabCount = 0;
    QColor highlight;
    QString engineId;
  };
  std::optional<Glyphs> glyphs_;
  bool built_ = false;

  bool editing_ = false;
  OmniboxSuggestionList suggestions_;
  int highlighted_ = -1;
  std::optional<services::OmniboxNote> note_;
  std::unique_ptr<foundation::async::TimerHandle> completionTimer_;

  QHBoxLayout* row_ = nullptr;
  design::IconButton* back_ = nullptr;
  design::IconButton* forward_ = nullptr;
  design::IconButton* reload_ = nullptr;
  QWidget* fieldArea_ = nullptr;
  design::IconButton* siteInfo_ = nullptr;
  SearchEngineSelectorButton* engine_ = nullptr;
  OmniboxField* field_ = nullptr;
  design::IconButton* clear_ = nullptr;
  design::IconButton* star_ = nullptr;
  design::IconButton* assistant_ = nullptr;
  design::ProgressRing* assistantRing_ = nullptr;
  design::IconButton* newTab_ = nullptr;
  design::IconButton* openTabs_ = nullptr;
  design::IconButton* menu_ = nullptr;
  OmniboxSuggestionsOverlay* dropdown_ = nullptr;
  design::AnchoredPopup* popup_ = nullptr;
};

}  // namespace varnel::browser
