#pragma once

#include "varnel/browser/widgets/ai_privacy_notice.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace varnel::browser {

// What the consent sheet says for one missing permission.
struct ConsentSheetTexts {
  QString title;
  QString explanation;
  QString allow;
  bool forFile = false;

  static ConsentSheetTexts forNeed(ConsentNeed need, const std::optional<QString>& fileName);
};

// The body of the consent sheet: icon, title, explanation, "Privacy details", the allow button and
// "Not now". It only reports which was pressed.
class AiConsentSheet : public QWidget {
  Q_OBJECT

 public:
  AiConsentSheet(const ConsentSheetTexts& texts, QWidget* parent = nullptr);

 signals:
  void answered(bool allowed);
  void privacyDetailsRequested();
};

}  // namespace varnel::browser
