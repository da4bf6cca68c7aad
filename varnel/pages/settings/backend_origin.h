#pragma once

#include <QString>

#include <optional>

namespace varnel::pages {

// The optional backend's address as the user typed it, checked: https anywhere, plain http only on a
// loopback name; no user information, query or fragment.
struct BackendOrigin {
  enum class Path { anyPath, rootOnly };

  // "scheme://host[:port]" (the port only when not the scheme's default), or none when the text is not
  // an acceptable backend address. With `rootOnly` a path other than "/" is refused too.
  static std::optional<QString> check(const QString& text, Path path);
  // The origin of any http or https address in the text, checked or not: what a disconnect cleans up.
  static std::optional<QString> anyOrigin(const QString& text);
};

}  // namespace varnel::pages
