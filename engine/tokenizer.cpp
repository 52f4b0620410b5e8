/*
 * Reads a text piece by piece through a bare pointer that it neither copies nor owns, so the text
 * must outlive the tokenizer. Each read first skips blanks and commas, and moves past its token
 * only when it succeeds; after a failure the cursor rests at the start of what did not fit, and
 * another kind of read can be tried there.
 */
#include "engine/tokenizer.h"

#include <cstring>

#include "platform/sjis.h"

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Offers only one byte when the next is the terminator, so a lead byte at the very end cannot
// carry a walk past it.
size_t CharLen(const char* s) { return plat::SjisCharLen(s, 0, s[1] ? 2 : 1); }

// Keeps at most kMaxToken bytes, cut on a character boundary.
void Keep(std::string* out, const char* from, size_t n) {
  if (!out) return;
  std::string_view v(from, n);
  out->assign(from, plat::SjisCutLength(v, Tokenizer::kMaxToken));
}

}  // namespace

void Tokenizer::SkipBlanks() {
  if (!m_pCursor) return;
  while (*m_pCursor == ' ' || *m_pCursor == '\t' || *m_pCursor == ',') ++m_pCursor;
}

// Matches a prefix, not a whole word: "size" also matches the start of "sizes".
int Tokenizer::MatchKeyword(const char* word) {
  if (!m_pCursor || !word) return 0;
  SkipBlanks();
  size_t n = std::strlen(word);
  for (size_t i = 0; i < n; ++i)
    if (m_pCursor[i] == '\0' || LowerAscii(m_pCursor[i]) != LowerAscii(word[i])) return 0;
  m_pCursor += n;
  return 1;
}

int Tokenizer::ReadInt(int32_t* value) {
  if (!m_pCursor) return 1;
  SkipBlanks();
  const char* p = m_pCursor;
  bool neg = false;
  if (*p == '-') {
    neg = true;
    ++p;
  } else if (*p < '0' || *p > '9') {
    return 1;
  }
  int64_t v = 0;
  while (*p >= '0' && *p <= '9') {
    // Clamped rather than wrapped.
    if (v < 0x80000000LL) v = v * 10 + (*p - '0');
    ++p;
  }
  // The magnitude may reach 2147483648 because -2147483648 is valid; a positive value is then cut
  // to 2147483647.
  if (v > 0x80000000LL) v = 0x80000000LL;
  if (!neg && v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  if (value) *value = int32_t(neg ? -v : v);
  m_pCursor = p;
  return 0;
}

int Tokenizer::ReadQuoted(std::string* out) {
  if (!m_pCursor) return 1;
  SkipBlanks();
  if (*m_pCursor != '"') return 2;
  const char* start = m_pCursor + 1;
  // A quote byte is never the second byte of a Shift-JIS character.
  const char* end = std::strchr(start, '"');
  if (!end) return 3;
  Keep(out, start, size_t(end - start));
  m_pCursor = end + 1;
  return 0;
}

// Empty fields vanish because SkipBlanks eats commas: "a,,b," yields "a" and then "b". Blanks
// before the delimiter are kept.
int Tokenizer::ReadField(std::string* out) {
  if (!m_pCursor) return 1;
  SkipBlanks();
  const char* p = m_pCursor;
  while (*p && *p != ',' && *p != '\n') ++p;
  if (!*p) return 3;
  Keep(out, m_pCursor, size_t(p - m_pCursor));
  m_pCursor = p + 1;
  return 0;
}

const char* Tokenizer::FindText(const char* text) const {
  if (!m_pCursor || !text) return nullptr;
  size_t n = std::strlen(text);
  for (const char* p = m_pCursor; *p; p += CharLen(p))
    if (std::strncmp(p, text, n) == 0) return p;
  // Reached with n == 0 only when the text itself is empty.
  return n == 0 ? m_pCursor : nullptr;
}

const char* Tokenizer::FindChar(char c) const {
  if (!m_pCursor) return nullptr;
  for (const char* p = m_pCursor; *p; p += CharLen(p))
    if (*p == c) return p;
  return nullptr;
}

// The result never grows, so writing cannot overtake reading. Stepping by whole characters keeps a
// second byte equal to a backslash from being taken for an escape.
void UnescapeNewlines(char* text) {
  if (!text) return;
  char* w = text;
  for (const char* r = text; *r;) {
    if (r[0] == '\\' && r[1] == 'n') {
      *w++ = '\n';
      r += 2;
      continue;
    }
    size_t n = CharLen(r);
    for (size_t i = 0; i < n; ++i) *w++ = *r++;
  }
  *w = '\0';
}
