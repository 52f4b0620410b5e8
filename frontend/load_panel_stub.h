// TEMPORARY until the save/load panel lands on main.
#pragma once
#include <cstdint>
namespace plat { class Device; }
class GraphicsSystem;
enum : uint32_t { kPanelSave = 0, kPanelLoad = 1 };
enum : uint32_t { kOutcomeNone = 0, kOutcomeLoaded = 2, kOutcomeCompletedLoaded = 4 };
// Stands in for the panel with the same calls: Open and Reopen raise the open flag and the next
// FrameMove drops it. No method writes m_Outcome, so it stays at kOutcomeNone unless a caller sets
// it.
class SaveLoadPanel {
public:
  uint32_t Open() { m_bOpen = 1; return 1; }
  uint32_t Reopen() { m_bOpen = 1; return 1; }
  uint32_t FrameMove() { m_bOpen = 0; return 0; }
  uint32_t Render() { return 0; }
  uint32_t InitDeviceObjects(plat::Device*) { return 0; }
  uint32_t RestoreDeviceObjects() { return 0; }
  uint32_t DeleteDeviceObjects() { return 0; }
  uint32_t InvalidateDeviceObjects() { return 0; }
  uint32_t IsOpen() const { return m_bOpen; }
  uint32_t Outcome() const { return m_Outcome; }
  uint32_t m_bOpen = 0, m_Outcome = 0;
};
// Ignores both arguments; the caller owns the panel and returns it through DestroySaveLoadPanel.
inline SaveLoadPanel* CreateSaveLoadPanel(GraphicsSystem*, uint32_t) { return new SaveLoadPanel; }
inline void DestroySaveLoadPanel(SaveLoadPanel* p) { delete p; }
