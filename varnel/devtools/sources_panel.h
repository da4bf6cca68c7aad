/*
 * Declares a panel that holds both the state read from a page and the widgets that display it.
 * Private coroutines fill the state and the present methods copy it to the widgets, while the
 * public accessors give read access to the values and hand out some of the widgets. Constructing
 * the panel already starts the first fetch of the list.
 */
#pragma once

#include "varnel/devtools/panel_services.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QFrame;
class QListWidget;
class QPlainTextEdit;

namespace varnel::design {
class ElidedLabel;
class IconButton;
}  // namespace varnel::design

namespace varnel::devtools {

class SwapArea;

// The Sources tab: the resources the page reports having loaded, and the text of the one picked, read
// again from inside the page under its own origin rules.
class SourcesPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWideFrom = 640;
  static constexpr int kListWidth = 220;
  static constexpr int kListHeight = 160;

  SourcesPanel(EvaluateJs evaluateJs, QWidget* parent = nullptr);

  void fetchList();
  void loadFile(const QString& url);

  const QStringList& resources() const { return resources_; }
  const std::optional<QString>& listNote() const { return listNote_; }
  bool listLoading() const { return listLoading_; }
  const std::optional<QString>& selectedUrl() const { return selectedUrl_; }
  bool fileLoading() const { return fileLoading_; }
  const QString& body() const { return body_; }
  const std::optional<QString>& fileError() const { return fileError_; }

  QListWidget* list() const { return list_; }
  design::IconButton* refreshButton() const { return refresh_; }
  QPlainTextEdit* viewer() const { return text_; }
  // The note the viewer shows instead of the text, or empty.
  QString viewerNote() const { return viewerNote_; }
  QString listNoteShown() const { return listNoteShown_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<> runFetchList();
  QCoro::Task<> runLoadFile(QString url);
  void presentList();
  void presentViewer();
  void arrange();

  EvaluateJs evaluateJs_;
  bool listLoading_ = false;
  // The outcome of the last fetch, which may be set while older rows are still on display;
  // listNoteShown_ holds the note actually on screen.
  std::optional<QString> listNote_;
  QStringList resources_;
  // Empty until the first loadFile and set from then on, even when the load fails.
  std::optional<QString> selectedUrl_;
  bool fileLoading_ = false;
  QString body_;
  std::optional<QString> fileError_;
  // Goes up with each load, so that a waiting load can tell whether it is still the latest.
  quint64 fileGeneration_ = 0;
  quint64 listVersion_ = 0;
  // The version the rows were built from. Both counters start at 0, which matches an empty list
  // widget.
  quint64 shownListVersion_ = 0;

  // The widgets and the layout below are created in the constructor under Qt parents, which delete
  // them.
  QBoxLayout* split_;
  QWidget* listSide_;
  QFrame* divider_;
  design::IconButton* refresh_;
  SwapArea* listBody_;
  QListWidget* list_;
  QString listNoteShown_;
  SwapArea* viewerArea_;
  QWidget* viewerFace_;
  design::ElidedLabel* urlStrip_;
  SwapArea* fileArea_;
  QPlainTextEdit* text_;
  QString viewerNote_;
};

}  // namespace varnel::devtools
