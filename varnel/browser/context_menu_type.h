#pragma once

namespace varnel::browser {

// What the user right-clicked or long-pressed in a page, as the page bridge reports it.
enum class ContextMenuType { link, image, text, video, page };

}  // namespace varnel::browser
