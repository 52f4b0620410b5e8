/*
 * Decides which diagnostics are written and prints each as a single line on stderr. The enabled
 * categories are file-level state, filled on first use from VARROW_LOG or by NQ_SetLogCategories.
 * A trace derives its category from the caller's path, is dropped if that category is off, and
 * otherwise goes through Write; errors go to Write without the check.
 */
#include "engine/nq_diag.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sjis.h"

namespace {

const char* const kCategories[] = {"platform", "engine",   "gamedata", "ui",       "script", "scene",
                                   "panels",   "campaign", "battle",   "frontend", "app"};
constexpr uint32_t kCategoryCount = sizeof kCategories / sizeof kCategories[0];
constexpr size_t kLineMax = 1024;

uint32_t g_frame = 0;
bool g_read = false;
bool g_all = false;
bool g_enabled[kCategoryCount] = {};

int CategoryIndex(const char* name, size_t len) {
  for (uint32_t i = 0; i < kCategoryCount; ++i)
    if (std::strlen(kCategories[i]) == len && std::strncmp(kCategories[i], name, len) == 0) return int(i);
  return -1;
}

// Rebuilds the set from nothing, so a new list replaces the old one instead of adding to it.
// Unknown words are ignored: "ui, foo,battle" enables ui and battle.
void Parse(const char* list) {
  g_read = true;
  g_all = false;
  for (bool& e : g_enabled) e = false;
  if (!list) return;
  const char* p = list;
  while (*p) {
    while (*p == ',' || *p == ' ' || *p == '\t') ++p;
    const char* start = p;
    while (*p && *p != ',' && *p != ' ' && *p != '\t') ++p;
    const size_t len = size_t(p - start);
    if (len == 3 && std::strncmp(start, "all", 3) == 0) g_all = true;
    const int i = CategoryIndex(start, len);
    if (i >= 0) g_enabled[i] = true;
  }
}

// Formats, folds the text onto one line and writes it in UTF-8.
void Write(const char* category, const char* kind, const char* format, va_list args) {
  char text[kLineMax];
  const int n = std::vsnprintf(text, sizeof text, format ? format : "", args);
  if (n < 0) text[0] = '\0';
  std::string line = plat::Cp932ToUtf8(text);
  // In UTF-8 these control bytes never occur inside a multi-byte character, so replacing them byte
  // by byte cannot damage the text.
  for (char& c : line)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  while (!line.empty() && line.back() == ' ') line.pop_back();
  std::fprintf(stderr, "[%u] %s%s: %s\n", g_frame, category, kind, line.c_str());
}

}  // namespace

void NQ_CountFrame() { ++g_frame; }
uint32_t NQ_FrameCount() { return g_frame; }

const char* NQ_TraceCategory(const char* file) {
  if (!file) return "game";
  const char* end = file + std::strlen(file);
  // Folders from the innermost out: ".../engine/movie.cpp" is engine.
  const char* stop = end;
  for (const char* p = end; p > file; --p) {
    if (p[-1] != '/' && p[-1] != '\\') continue;
    // stop equals end until the file name has been passed, so a file called ui is not taken for a
    // folder.
    if (stop != end) {
      const int i = CategoryIndex(p, size_t(stop - p));
      if (i >= 0) return kCategories[i];
    }
    stop = p - 1;
  }
  // The first folder of a relative path has no separator before it, so the loop cannot test it:
  // "ui/menu.cpp" is matched here.
  if (stop != end) {
    const int i = CategoryIndex(file, size_t(stop - file));
    if (i >= 0) return kCategories[i];
  }
  // Matches no entry of kCategories, so such traces appear only under "all".
  return "game";
}

bool NQ_TraceEnabled(const char* category) {
  if (!g_read) Parse(std::getenv("VARROW_LOG"));
  if (g_all) return true;
  const int i = category ? CategoryIndex(category, std::strlen(category)) : -1;
  return i >= 0 && g_enabled[i];
}

void NQ_SetLogCategories(const char* list) {
  if (list) {
    Parse(list);
  } else {
    // Only marks the set as stale; the next trace or query parses the variable again.
    g_read = false;
  }
}

void NQ_TraceFrom(const char* file, const char* format, ...) {
  if (!g_read) Parse(std::getenv("VARROW_LOG"));
  if (!g_all) {
    bool any = false;
    for (bool e : g_enabled) any = any || e;
    if (!any) return;
  }
  const char* category = NQ_TraceCategory(file);
  if (!NQ_TraceEnabled(category)) return;
  va_list args;
  va_start(args, format);
  Write(category, "", format, args);
  va_end(args);
}

void NQ_ErrorFrom(const char* file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Write(NQ_TraceCategory(file), " error", format, args);
  va_end(args);
}
