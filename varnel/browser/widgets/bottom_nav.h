#pragma once

#include <QWidget>

#include <functional>

namespace varnel::browser {

// Five equal buttons for narrow windows: Home, Search, AI, Tabs and Menu. It only reports which was
// clicked, as an index (Search and AI both report 2); what that means is its user's business.
class VarnelBottomNav : public QWidget {
  Q_OBJECT

 public:
  VarnelBottomNav(std::function<void(int index)> onTap, int tabCount, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace varnel::browser
