// Stepping through UTF-8 text by code points, for carets and character limits. Malformed bytes
// count as one code point each, so every step moves and none runs past the end.
#pragma once

#include <cstddef>
#include <string_view>

namespace engine::ui::utf8 {

// The start of the code point after the one at `at` (text.size() at the end).
size_t Next(std::string_view text, size_t at);
// The start of the code point before `at` (0 at the start).
size_t Previous(std::string_view text, size_t at);
// `at` moved back onto the start of the code point it falls in, and into the text.
size_t Floor(std::string_view text, size_t at);
size_t Count(std::string_view text);
// Bytes taken by the first `codePoints` code points.
size_t PrefixBytes(std::string_view text, size_t codePoints);

// Bytes of the code point that `lead` starts, by the lead alone (1 for a stray continuation byte
// or an invalid lead; the bytes after it are not checked and may be fewer): how Text counts
// characters and the renderer decodes them, so the two agree on malformed text.
size_t SequenceLength(unsigned char lead);

}  // namespace engine::ui::utf8
