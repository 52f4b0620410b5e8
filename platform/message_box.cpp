/*
 * Shows a message to the player by converting caption and text from CP932, printing them to stderr
 * and then, if boxes are not forced to stderr and a display is found, opening an SDL box.
 */
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sjis.h"

namespace plat {
namespace {
bool g_toStderr = false;
}

void SetMessageBoxesToStderr(bool on) { g_toStderr = on; }

bool HasDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return false;
  // SDL reports a null driver until its video subsystem is initialised, so the environment is
  // checked too; a headless choice made there still counts for a box shown during startup.
  const char* hint = std::getenv("SDL_VIDEODRIVER");
  if (hint && (std::strcmp(hint, "offscreen") == 0 || std::strcmp(hint, "dummy") == 0)) return false;
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

void ShowMessageBox(const char* captionCp932, const char* textCp932, BoxIcon icon) {
  std::string caption = Cp932ToUtf8(captionCp932 ? captionCp932 : "");
  std::string text = Cp932ToUtf8(textCp932 ? textCp932 : "");
  // Always on stderr too, so that a run started from a terminal keeps the text.
  std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  if (!g_toStderr && HasDisplay()) {
    Uint32 flags = icon == BoxIcon::Error     ? SDL_MESSAGEBOX_ERROR
                   : icon == BoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr);
  }
}

}  // namespace plat
