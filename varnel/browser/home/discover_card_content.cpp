/*
 * Picks the Discover card's body by checks in a fixed order: switch, error, loading, missing feed,
 * then stories. The order matters, because a feed that is loading again may still carry its
 * earlier error.
 */
#include "varnel/browser/home/discover_card_content.h"

namespace varnel::browser {

DiscoverCardContent DiscoverCardContent::of(
    const foundation::AsyncValue<bool>& enabled,
    const foundation::AsyncValue<std::optional<services::TrendingFeed>>& feed) {
  DiscoverCardContent content;
  content.on = enabled.hasValue() && *enabled.value();
  if (!content.on) {
    return content;
  }
  if (feed.hasError()) {
    content.body = DiscoverBody::failed;
    return content;
  }
  if (!feed.hasValue() || (!feed.value()->has_value() && feed.isLoading())) {
    content.body = DiscoverBody::loading;
    return content;
  }
  if (!feed.value()->has_value()) {
    content.body = DiscoverBody::headerOnly;
    return content;
  }
  for (const services::TrendingSearch& story : (*feed.value())->items) {
    if (content.stories.size() == kMaxStories) {
      break;
    }
    // A story without an address uses up no place: if the first of four lacks one, the other three
    // are shown.
    if (!story.url.isEmpty()) {
      content.stories.append(story);
    }
  }
  content.body = content.stories.isEmpty() ? DiscoverBody::noStories : DiscoverBody::stories;
  return content;
}

}  // namespace varnel::browser
