#include "varnel_platform/known_folders.h"

#include "varnel_platform/system_known_folders.h"

namespace varnel::platform {

namespace {

KnownFolders*& current() {
  static SystemKnownFolders system;
  static KnownFolders* folders = &system;
  return folders;
}

}  // namespace

KnownFolders& currentKnownFolders() { return *current(); }

KnownFoldersOverride::KnownFoldersOverride(KnownFolders& folders) : previous_(current()) {
  current() = &folders;
}

KnownFoldersOverride::~KnownFoldersOverride() { current() = previous_; }

}  // namespace varnel::platform
