#pragma once

#include "varnel/browser/widgets/page_kit/card_surface.h"
#include "varnel/pages/saved_check_rules.h"

class QAbstractButton;

namespace varnel::pages {

// One page watch or reminder on the scheduled research page: its name, page or time, status and last
// check, any error, and "Remove". Everything it holds shows as plain text.
class SavedCheckCard : public browser::page_kit::CardSurface {
  Q_OBJECT

 public:
  explicit SavedCheckCard(const scheduled_research::SavedCheckView& view, QWidget* parent = nullptr);

  QAbstractButton* removeButton() const { return remove_; }

 signals:
  void removeRequested();

 private:
  QAbstractButton* remove_;
};

}  // namespace varnel::pages
