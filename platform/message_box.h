// Message boxes. Texts come in CP932 and are shown as UTF-8. They are
// always written to stderr; without a display (or in headless runs) only
// there, and they never block.
#pragma once

namespace plat {
// The game's title: the caption of its message boxes and its window.
constexpr const char* kGameTitle = "Aldren Varrow";
enum class BoxIcon { Warning, Error, Information };
void ShowMessageBox(const char* captionCp932, const char* textCp932, BoxIcon icon);
// Forces every box to stderr (the headless driver and tests).
void SetMessageBoxesToStderr(bool on);
bool HasDisplay();
}  // namespace plat
