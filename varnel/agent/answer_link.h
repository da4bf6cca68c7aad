#pragma once

#include <QString>

#include <optional>

namespace varnel::agent {

// A link found in an assistant answer: an http or https address with a host and no user information.
struct AnswerLink {
  QString url{};
  // Never empty.
  QString title{};

  // The host with its first "www." removed.
  QString domain() const;

  // Nothing for an address that is not such a link; an empty title becomes the domain.
  static std::optional<AnswerLink> make(const QString& url, const QString& title);
};

}  // namespace varnel::agent
