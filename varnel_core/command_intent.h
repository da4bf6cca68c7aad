#pragma once

#include <QString>

#include <optional>

namespace varnel {

// What omnibox text that is not loaded as an address asks for. Only identity matters.
enum class CommandIntentType { navigate, search, ask, research, code, agent, workspace, translate };

// The omnibox's reading of a command: the browser searches for search and navigate, asks the
// assistant about the payload for ask and code, starts research or the agent with the payload, opens
// the developer tools' workspace, or asks for the page in English.
struct CommandIntent {
  CommandIntentType type = CommandIntentType::search;
  // Keeps the letter case typed; none for navigate and workspace.
  std::optional<QString> payload{};

  // Never fails; text that is nothing else is a search for the whole text.
  static CommandIntent classify(const QString& text);
};

}  // namespace varnel
