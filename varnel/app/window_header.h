#pragma once

namespace varnel::app {

// Who owns the caption: the browser page (its tab strip or compact bar) or a page pushed over it.
enum class WindowHeader { browser, page };

}  // namespace varnel::app
