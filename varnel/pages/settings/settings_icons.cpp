/*
 * Turns glyph values into painter callbacks and picks one for each settings category.
 * settingsIcon() maps the section to a glyph of one of four sets, and the helper for that set
 * wraps it in a function that draws it into whatever box and colour it is given later. Nothing is
 * painted or cached here.
 */
#include "varnel/pages/settings/settings_icons.h"

#include "varnel_design/icons/account_glyphs.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/icons/tool_glyphs.h"

namespace varnel::pages {

namespace {

// The glyph is captured by value, so the returned painter depends on nothing from this call and
// can be copied and kept for as long as a widget needs it. The other three helpers work the same
// way for their own sets.
browser::IconPainter browserSymbol(design::BrowserSymbol symbol) {
  return [symbol](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintBrowserSymbol(painter, symbol, box, color);
  };
}

browser::IconPainter chromeGlyph(design::ChromeGlyph glyph) {
  return [glyph](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintChromeGlyph(painter, glyph, box, color);
  };
}

browser::IconPainter toolGlyph(design::ToolGlyph glyph) {
  return [glyph](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintToolGlyph(painter, glyph, box, color);
  };
}

}  // namespace

browser::IconPainter accountGlyph(design::AccountGlyph glyph) {
  return [glyph](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintAccountGlyph(painter, glyph, box, color);
  };
}

browser::IconPainter settingsIcon(SettingsSection section) {
  switch (section) {
    case SettingsSection::account:
      return toolGlyph(design::ToolGlyph::person);
    case SettingsSection::general:
      return chromeGlyph(design::ChromeGlyph::compass);
    case SettingsSection::appearance:
      return accountGlyph(design::AccountGlyph::sparkle);
    case SettingsSection::search:
      return browserSymbol(design::BrowserSymbol::search);
    case SettingsSection::privacy:
      return accountGlyph(design::AccountGlyph::policy);
    case SettingsSection::passwords:
      return toolGlyph(design::ToolGlyph::key);
    case SettingsSection::tabs:
      return browserSymbol(design::BrowserSymbol::sidebar);
    case SettingsSection::languages:
      return chromeGlyph(design::ChromeGlyph::globe);
    case SettingsSection::downloads:
      return accountGlyph(design::AccountGlyph::document);
    case SettingsSection::extensions:
      return toolGlyph(design::ToolGlyph::puzzle);
    case SettingsSection::accessibility:
      return accountGlyph(design::AccountGlyph::shortText);
    case SettingsSection::intelligence:
      return browserSymbol(design::BrowserSymbol::assistant);
    case SettingsSection::system:
      return chromeGlyph(design::ChromeGlyph::moreVertical);
    case SettingsSection::reset:
      return browserSymbol(design::BrowserSymbol::reload);
    case SettingsSection::about:
      return toolGlyph(design::ToolGlyph::checkCircle);
  }
  // The switch has no default, so a compiler that checks enum switches can point out a new
  // category without an icon. This line is reached only by a value outside the named ones, such as
  // a cast integer, and still returns a painter that can be called.
  return browserSymbol(design::BrowserSymbol::chevron);
}

}  // namespace varnel::pages
