/*
 * Filters the command line by option name alone: each argument loses its dashes, is looked up in
 * three tables, and is kept unchanged when none matches.
 */
#include "host/program_arguments.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace host {

namespace {

// As Qt 6.4 reads them.
constexpr std::array<std::string_view, 16> kOptionsWithValue = {
    "platform",     "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowtitle", "qwindowicon",        "session",       "style",  "stylesheet",
    "display",      "geometry",           "title",         "name",   "visual",
    "icon"};
constexpr std::array<std::string_view, 5> kFlags = {"reverse", "testability", "widgetcount", "nograb",
                                                    "dograb"};
// These carry their value in the same argument, so they match by prefix and nothing after them is
// skipped: "-style=fusion" is one argument, "-style fusion" two.
constexpr std::array<std::string_view, 3> kJoinedOptions = {"style=", "stylesheet=", "qmljsdebugger="};

// The option's name without its one or two dashes; empty for an argument that is no option.
std::string_view optionName(std::string_view argument) {
  // A lone "-" is no option, and "--" leaves an empty name; neither matches a table, so both are
  // kept.
  if (argument.size() < 2 || argument[0] != '-') return {};
  argument.remove_prefix(argument[1] == '-' ? 2 : 1);
  return argument;
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool isJoinedOption(std::string_view name) {
  return std::any_of(kJoinedOptions.begin(), kJoinedOptions.end(),
                     [name](std::string_view prefix) { return name.starts_with(prefix); });
}

}  // namespace

std::vector<std::string> programArguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index] == nullptr ? std::string_view() : argv[index];
    const std::string_view name = optionName(argument);
    if (contains(kOptionsWithValue, name)) {
      // Steps over the value as well: "-platform offscreen page" leaves only "page". When the
      // option comes last, index merely passes argc and the loop ends.
      ++index;
      continue;
    }
    if (contains(kFlags, name) || isJoinedOption(name)) {
      continue;
    }
    arguments.emplace_back(argument);
  }
  return arguments;
}

}  // namespace host
