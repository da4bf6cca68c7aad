#pragma once

#include <cstddef>
#include <cstdint>

namespace adblock::engine {

// Bytes one word of token marks covers, one bit each.
inline constexpr std::size_t kMarkBlock = 64;

// Which vectors mark a text: the widest this processor has, or those every processor of its family has.
// Both give the same result; the choice is there so that tests can hold them to it.
enum class MarkVectors { kWidest, kBaseline };

// Lowers the length bytes at text into lowered in ASCII, in whole blocks of kMarkBlock bytes, and marks which
// of them are token bytes (letters, digits and "%"): bit i of marks[w] for byte kMarkBlock * w + i. Bytes
// past the end count as zero, which is no token byte. lowered must hold the whole blocks and marks one word
// per block. This pass reads every byte of a URL, so it runs on vectors.
void lowerAndMarkTokens(const char* text, std::size_t length, char* lowered, std::uint64_t* marks,
                        MarkVectors vectors = MarkVectors::kWidest);

}  // namespace adblock::engine
