/*
 * Cuts, copies, converts and case-folds Shift-JIS text without splitting a two-byte character. The
 * cutting and folding loops step by SjisCharLen, and SjisCopy builds on BoundedLen and
 * SjisCutLength. Both public conversions go through Convert, and SJ caches the result of one of
 * them behind a mutex.
 */
#include "platform/sjis.h"

#include <iconv.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace plat {

// A two-byte character that would straddle maxBytes is left out whole: the bytes 41 83 65 give 1
// for maxBytes 2 and 3 for maxBytes 3.
size_t SjisCutLength(std::string_view text, size_t maxBytes) {
  size_t i = 0;
  while (i < text.size()) {
    size_t len = SjisCharLen(text.data(), i, text.size());
    if (i + len > maxBytes) break;
    i += len;
  }
  return i;
}

size_t BoundedLen(const char* s, size_t cap) {
  const void* z = std::memchr(s, 0, cap);
  return z ? size_t(static_cast<const char*>(z) - s) : cap;
}

void SjisCopy(char* dst, size_t cap, const char* src, size_t srcCap) {
  if (cap == 0) return;
  size_t n = src ? BoundedLen(src, srcCap) : 0;
  size_t len = SjisCutLength(std::string_view(src ? src : "", n), cap - 1);
  if (len) std::memcpy(dst, src, len);
  dst[len] = '\0';
}

namespace {

// When iconv_open fails, the input comes back unconverted. Growing the buffer means recomputing
// dst, since resize may move the storage.
std::string Convert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) return std::string(in);
  std::string out;
  out.resize(in.size() * 4 + 8);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  while (srcLeft > 0) {
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1)) break;
    if (errno == E2BIG) {
      size_t used = size_t(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dstLeft = out.size() - used;
      continue;
    }
    // Invalid or incomplete input: replace one byte and go on.
    if (dstLeft == 0) {
      size_t used = size_t(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dstLeft = out.size() - used;
    }
    *dst++ = '?';
    --dstLeft;
    ++src;
    --srcLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(size_t(dst - out.data()));
  iconv_close(cd);
  return out;
}

}  // namespace

std::string Utf8ToCp932(std::string_view utf8) { return Convert("CP932", "UTF-8", utf8); }
std::string Cp932ToUtf8(std::string_view cp932) { return Convert("UTF-8", "CP932", cp932); }

// The cache is keyed by the pointer, not the text, so a reused buffer would get its earlier text
// back. Entries are never erased, which keeps the returned pointers valid.
const char* SJ(const char* utf8Literal) {
  static std::mutex mutex;
  static std::unordered_map<const char*, std::unique_ptr<std::string>> cache;
  std::lock_guard<std::mutex> lock(mutex);
  auto& slot = cache[utf8Literal];
  if (!slot) slot = std::make_unique<std::string>(Utf8ToCp932(utf8Literal));
  return slot->c_str();
}

std::string SjisAsciiLower(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size();) {
    size_t len = SjisCharLen(out.data(), i, out.size());
    if (len == 1 && out[i] >= 'A' && out[i] <= 'Z') out[i] = char(out[i] - 'A' + 'a');
    i += len;
  }
  return out;
}

}  // namespace plat
