#pragma once

#include "varnel_core/bookmark.h"

#include <QDialog>

#include <optional>

class QLineEdit;

namespace varnel::pages {

// Adds a bookmark by hand, or edits one. Nothing is checked: the texts are kept as typed, an empty
// title takes the address and an empty folder means none.
class AddBookmarkDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AddBookmarkDialog(std::optional<Bookmark> editing, QWidget* parent = nullptr);

  QLineEdit* titleField() const { return title_; }
  QLineEdit* urlField() const { return url_; }
  QLineEdit* folderField() const { return folder_; }
  bool isEditing() const { return editing_.has_value(); }
  // The bookmark the fields describe now.
  Bookmark bookmark() const;

 private:
  std::optional<Bookmark> editing_;
  QLineEdit* title_;
  QLineEdit* url_;
  QLineEdit* folder_;
};

}  // namespace varnel::pages
