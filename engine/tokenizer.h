// A cursor over a NUL-terminated text that reads keywords, numbers, quoted
// strings and comma-separated fields. Texts may hold Shift-JIS: searches
// step character by character.
#pragma once
#include <cstdint>
#include <string>

class Tokenizer {
public:
  static constexpr size_t kMaxToken = 259;  // bytes a string read keeps

  virtual ~Tokenizer() = default;

  void SetText(const char* text) { m_pCursor = text; }
  const char* Cursor() const { return m_pCursor; }
  // Skips blanks, tabs and commas.
  void SkipBlanks();
  // 1 and the cursor after the word when the text continues with it (ASCII
  // case ignored); else 0 with the cursor after the skipped blanks.
  int MatchKeyword(const char* word);
  // 0 with the value of an optional '-' and the digits after it; 1 without
  // a text or when neither is at the cursor.
  int ReadInt(int32_t* value);
  // 0 with the bytes between double quotes (cursor after the closing one);
  // 1 without a text, 2 when no quote is at the cursor, 3 when the text
  // ends first. At most kMaxToken bytes are kept.
  int ReadQuoted(std::string* out);
  // 0 with the bytes up to the next ',' or newline (consumed); 1 without a
  // text; 3 when the text ends first. At most kMaxToken bytes are kept.
  int ReadField(std::string* out);
  // First occurrence at or after the cursor, or null; the cursor stays.
  const char* FindText(const char* text) const;
  const char* FindChar(char c) const;

  const char* m_pCursor = nullptr;
};

// Rewrites each backslash followed by 'n' into one newline byte, in place.
void UnescapeNewlines(char* text);
