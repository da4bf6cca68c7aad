#pragma once

#include "varnel/devtools/devtools_glyphs.h"

#include <QList>
#include <QString>

namespace varnel::devtools {

// The numbers the browser keeps for the selected tab. The strip shows them in another order.
enum DevToolsTabNumber : int {
  kElementsTab = 0,
  kConsoleTab = 1,
  kSourcesTab = 2,
  kNetworkTab = 3,
  kApplicationTab = 4,
  kWorkspaceTab = 5,
  kAskOlvekTab = 6,
  kPerformanceTab = 7,
};

struct DevToolsTab {
  int number;
  const char* label;
  DevToolsGlyph glyph;
};

// The tabs in the order the strip shows them.
inline constexpr DevToolsTab kDevToolsTabs[] = {
    {kElementsTab, "Elements", DevToolsGlyph::tree},
    {kConsoleTab, "Console", DevToolsGlyph::terminal},
    {kSourcesTab, "Sources", DevToolsGlyph::braces},
    {kNetworkTab, "Network", DevToolsGlyph::hub},
    {kApplicationTab, "Application", DevToolsGlyph::storage},
    {kPerformanceTab, "Performance", DevToolsGlyph::barChart},
    {kWorkspaceTab, "Workspace", DevToolsGlyph::code},
    {kAskOlvekTab, "Ask Olvek", DevToolsGlyph::sparkle},
};

}  // namespace varnel::devtools
