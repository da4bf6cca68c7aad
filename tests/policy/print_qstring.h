#pragma once

#include <QString>

#include <optional>
#include <ostream>

// Readable failure messages: gtest finds these by argument-dependent lookup.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
