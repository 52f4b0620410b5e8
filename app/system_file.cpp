// The settings file "system" of the save folder.
#include <cstring>

#include "app/game_app.h"
#include "platform/result.h"
#include "engine/save_files.h"
#include "scene/frontend_flags.h"

namespace {
constexpr const char* kSystemFile = "system";
}

uint32_t GameApp::LoadSystemFile() {
  // Defaults go in first, so a missing file still leaves usable settings and a slot to remember,
  // although the call answers kFail.
  SetDefaultSettings(m_Settings);
  uint32_t result = plat::kFail;
  uint8_t* bytes = ReadWholeFile(SaveFolderPath(kSystemFile).c_str(), sizeof m_Settings);
  if (bytes) {
    std::memcpy(&m_Settings, bytes, sizeof m_Settings);
    // The file's bytes are copied over the structure as they are, so the values are limited before
    // use.
    ClampSettings(m_Settings);
    result = 0;
  }
  delete[] bytes;
  SetLastSaveSlot(m_Settings.lastSlot);
  return result;
}

uint32_t GameApp::SaveSystemFile() {
  m_Settings.lastSlot = GetLastSaveSlot();
  return WriteWholeFile(&m_Settings, SaveFolderPath(kSystemFile).c_str(), sizeof m_Settings);
}
