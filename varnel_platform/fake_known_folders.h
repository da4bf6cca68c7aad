/*
 * Serves two folder answers fixed at construction, where nullopt plays a desktop that has no such
 * folder.
 */
#pragma once

#include "varnel_platform/known_folders.h"

#include <utility>

namespace varnel::platform {

// Folders a test chooses, usually inside a temporary folder.
class FakeKnownFolders final : public KnownFolders {
 public:
  // The paths are not checked for existence; pickerStartFolder does that itself.
  FakeKnownFolders(std::optional<QString> downloads, std::optional<QString> documents)
      : downloads_(std::move(downloads)), documents_(std::move(documents)) {}

  std::optional<QString> downloads() const override { return downloads_; }
  std::optional<QString> documents() const override { return documents_; }

 private:
  std::optional<QString> downloads_;
  std::optional<QString> documents_;
};

}  // namespace varnel::platform
