/*
 * Forwards the menu commands to the browser page through a guarded pointer, which turns null when
 * the page is destroyed, so a later command does nothing; the developer tools command is a toggle.
 */
#include "varnel/browser/page/page_menu_entry.h"

#include "varnel/browser/page/varnel_browser.h"

namespace varnel::browser {

PageMenuEntry::PageMenuEntry(VarnelBrowser* page) : page_(page) {}

void PageMenuEntry::openMenuSheet() {
  if (page_) page_->openMenuSheet();
}

void PageMenuEntry::openTabSwitcher() {
  if (page_) page_->openTabSwitcher();
}

void PageMenuEntry::openDeveloperTools() {
  if (page_) page_->toggleDeveloperTools();
}

void PageMenuEntry::showPrivacyPanel() {
  if (page_) page_->showPrivacyPanel();
}

void PageMenuEntry::bookmarkCurrent() {
  if (page_) page_->bookmarkCurrent();
}

}  // namespace varnel::browser
