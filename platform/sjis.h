// Shift-JIS (CP932) texts. A lead byte is followed by a trail byte that may
// be '\\' or an ASCII letter, so texts are walked character by character,
// never byte by byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

inline bool IsSjisLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Length in bytes of the character at s[i] (1 or 2; 1 for a lead byte
// that has no trail byte before n).
inline size_t SjisCharLen(const char* s, size_t i, size_t n) {
  return (IsSjisLead(uint8_t(s[i])) && i + 1 < n && s[i + 1] != '\0') ? 2 : 1;
}

// Largest prefix of at most maxBytes bytes that ends on a character boundary.
size_t SjisCutLength(std::string_view text, size_t maxBytes);

// Copies src into dst[cap] cut on a character boundary and NUL-terminated
// (cap > 0). src is read up to its NUL or srcCap bytes, whichever is first.
void SjisCopy(char* dst, size_t cap, const char* src, size_t srcCap = SIZE_MAX);

// Length of a NUL-terminated text read at most cap bytes (a field of a record).
size_t BoundedLen(const char* s, size_t cap);

// Conversions through iconv. Unconvertible characters become '?'.
std::string Utf8ToCp932(std::string_view utf8);
std::string Cp932ToUtf8(std::string_view cp932);

// The CP932 form of a UTF-8 literal, converted once and kept for the
// process's life: SJ("テスト") is a stable const char*.
const char* SJ(const char* utf8Literal);

// Folds ASCII A-Z to a-z and leaves every two-byte character as it is.
std::string SjisAsciiLower(std::string_view text);

}  // namespace plat
