/*
 * Shows the workspace's current file in an editable text box and hands edited text to the notifier
 * to be saved. Two nested stacks choose what is visible: the outer one a placeholder or the file
 * view, the inner one progress, an error or the text. State flows in through setState, which also
 * decides when the text is replaced; edits flow out through save. Both rely on loadedPath_, the
 * path that the text in the box belongs to, which can lag behind the selected path while a read is
 * under way.
 */
#include "varnel/workspace/code_editor.h"

#include "foundation/async/spawn.h"
#include "varnel/devtools/panel_kit.h"
#include "varnel/workspace/code_highlighter.h"
#include "varnel/workspace/workspace_button.h"
#include "varnel/workspace/workspace_notifier.h"
#include "varnel/workspace/workspace_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedLayout>

namespace varnel::workspace {

namespace {

class FileGlyph : public QWidget {
 public:
  explicit FileGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintWorkspaceGlyph(painter, WorkspaceGlyph::file, QRectF(rect()), devtools::kit::muted(this));
  }
};

}  // namespace

CodeEditor::CodeEditor(std::shared_ptr<WorkspaceNotifier> notifier, std::function<void()> askAi,
                       QWidget* parent)
    : QWidget(parent), notifier_(std::move(notifier)) {
  setObjectName(QStringLiteral("workspace-editor"));
  outer_ = new QStackedLayout(this);
  placeholder_ = devtools::kit::mutedLabel(QStringLiteral("Select a file to view"), 13, this);
  static_cast<QLabel*>(placeholder_)->setAlignment(Qt::AlignCenter);
  outer_->addWidget(placeholder_);

  fileView_ = new QWidget(this);
  auto* column = new QVBoxLayout(fileView_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QHBoxLayout();
  header->setContentsMargins(12, 4, 8, 4);
  header->setSpacing(6);
  header->addWidget(new FileGlyph(fileView_));
  fileName_ = devtools::kit::label(QString(), 13, QFont::Bold, fileView_);
  fileName_->setObjectName(QStringLiteral("workspace-editor-name"));
  header->addWidget(fileName_, 1);
  auto* ask = new WorkspaceButton(WorkspaceButton::Look::text, WorkspaceGlyph::robot,
                                  QStringLiteral("Ask AI"), fileView_);
  ask->setObjectName(QStringLiteral("workspace-ask-ai"));
  // An empty std::function throws when called, so a missing askAi leaves the button without
  // effect.
  connect(ask, &QAbstractButton::clicked, this, [askAi = std::move(askAi)] {
    if (askAi) askAi();
  });
  header->addWidget(ask);
  save_ = new WorkspaceButton(WorkspaceButton::Look::filled, WorkspaceGlyph::save, QStringLiteral("Save"),
                              fileView_);
  save_->setObjectName(QStringLiteral("workspace-save"));
  connect(save_, &QAbstractButton::clicked, this, [this] { save(); });
  header->addWidget(save_);
  column->addLayout(header);
  column->addWidget(devtools::kit::divider(Qt::Horizontal, fileView_));

  auto* bodyHost = new QWidget(fileView_);
  body_ = new QStackedLayout(bodyHost);
  progress_ = devtools::kit::progress(bodyHost);
  body_->addWidget(progress_);
  error_ = devtools::kit::label(QString(), 13, QFont::Normal, bodyHost);
  error_->setObjectName(QStringLiteral("workspace-editor-error"));
  error_->setAlignment(Qt::AlignCenter);
  error_->setWordWrap(true);
  error_->setContentsMargins(16, 16, 16, 16);
  body_->addWidget(error_);
  edit_ = new QPlainTextEdit(bodyHost);
  edit_->setObjectName(QStringLiteral("workspace-editor-text"));
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit_->setFrameShape(QFrame::NoFrame);
  edit_->setFont(devtools::kit::mono(this, 13));
  // The document owns its colouring.
  new CodeHighlighter(edit_->document());
  body_->addWidget(edit_);
  column->addWidget(bodyHost, 1);
  outer_->addWidget(fileView_);
}

// Suppose A is loaded and B gets selected. While B is being read, the box still holds A's text and
// loadedPath_ stays A; once loading has ended and contentPath is B, text and path change together.
// A later state for B finds loadedPath_ equal to it and leaves the text alone.
void CodeEditor::setState(const WorkspaceState& state) {
  // Text read for another path (a late read, or the previous file's text after a failed one) is never
  // put in under the current path.
  if (state.currentFilePath != loadedPath_ && !state.isLoadingFile &&
      state.contentPath == state.currentFilePath) {
    loadedPath_ = state.currentFilePath;
    // Replacing the text also resets the cursor and the undo history, so this must not run for a
    // mere state change of the same file.
    edit_->setPlainText(state.currentFileContent.value_or(QString()));
  }
  // This comes after the block above so that a state with neither a path nor content for one can
  // still clear loadedPath_ and the text before the placeholder appears.
  if (!state.currentFilePath) {
    outer_->setCurrentWidget(placeholder_);
    return;
  }
  outer_->setCurrentWidget(fileView_);
  fileName_->setText(entryName(*state.currentFilePath));
  save_->setEnabled(editorCanSave(state, loadedPath_));
  // Loading wins over an error, so an error still in the state stays hidden during a new read.
  // Either page merely covers the text box, whose content is kept.
  if (state.isLoadingFile) {
    body_->setCurrentWidget(progress_);
  } else if (state.error) {
    // The colour is fetched each time an error is shown, not once in the constructor.
    QPalette palette = error_->palette();
    palette.setColor(QPalette::WindowText, devtools::kit::errorColor(this));
    error_->setPalette(palette);
    error_->setText(*state.error);
    body_->setCurrentWidget(error_);
  } else {
    body_->setCurrentWidget(edit_);
  }
}

void CodeEditor::save() {
  // The rule that enables the button is asked again, this time of the notifier's present state,
  // which may differ from the one last given to setState. The check of loadedPath_ also guards the
  // dereference below.
  if (!loadedPath_ || !editorCanSave(notifier_->state(), loadedPath_)) return;
  foundation::spawn(notifier_->saveFile(*loadedPath_, edit_->toPlainText()),
                    QStringLiteral("Saving a workspace file"));
}

}  // namespace varnel::workspace
