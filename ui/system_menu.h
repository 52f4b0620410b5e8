// The drop-down system menu every scene owns: an 800 x 90 bar that slides
// down over a dimmed screen when the cursor touches the top edge or F11
// is pressed, with two leave buttons (quit, back to the title), each
// confirmed in a box of its own, and four check boxes for the game
// settings. It is also where the whole program reads the settings.
#pragma once
#include <cstdint>

#include "ui/button.h"

struct GameSettings;
class GraphicsSystem;
class Sprite;
namespace plat { class Device; }

enum : uint32_t {
  kMenuBuild = 0, kMenuClosed = 1, kMenuOpenStart = 2, kMenuOpening = 3, kMenuOpen = 4, kMenuClosing = 5,
  kMenuRestore = 6,
};
constexpr uint32_t kMenuTweenMs = 250;
constexpr uint32_t kMenuButtons = 16;
constexpr uint32_t kSettingCount = 4;
constexpr uint32_t kMenuSheet = 8;

class SystemMenu {
public:
  enum PanelMode : uint32_t { kStill = 0, kFadeIn = 2, kFadeOut = 4, kMove = 8 };
  struct Panel {
    Sprite* pSprite = nullptr;
    uint32_t mode = kStill;
    float fromX = 0, fromY = 0, toX = 0, toY = 0;
    float z = 0;
  };

  explicit SystemMenu(GraphicsSystem* owner) : m_pOwner(owner) {}
  ~SystemMenu();
  SystemMenu(const SystemMenu&) = delete;
  SystemMenu& operator=(const SystemMenu&) = delete;

  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();

  // E_FAIL for null.
  uint32_t SetSettings(GameSettings* settings);
  // Without settings, or for an index above 3, the default of the setting
  // (0, 0, 1, 1; 0 beyond).
  uint32_t GetSetting(uint32_t i) const;
  uint32_t SetSetting(uint32_t i, uint32_t value);
  uint32_t GetSetting0() const { return GetSetting(0); }
  uint32_t GetSetting1() const { return GetSetting(1); }
  uint32_t GetSetting2() const { return GetSetting(2); }
  uint32_t GetSetting3() const { return GetSetting(3); }
  uint32_t IsSetting0On(uint32_t* out) const;

  uint32_t IsOpen() const { return m_bOpen; }
  // -1 none, 0 quit the game, 1 back to the title.
  int32_t GetResult() const { return m_Result; }
  // Refused (false) while the menu is open.
  bool Allow(uint32_t flag);
  bool AllowTopEdge(uint32_t flag);

  uint32_t State() const { return m_State; }
  uint32_t MenuStep() const { return m_MenuStep; }
  uint32_t BoxStep() const { return m_BoxStep; }
  uint32_t HeldSetting0() const { return m_HeldSetting0; }
  Button* MenuButton(uint32_t i) const { return i < kMenuButtons ? m_pButton[i] : nullptr; }
  CheckBox* SettingBox(uint32_t i) const { return i < kSettingCount ? m_pCheck[i] : nullptr; }
  const Panel& MenuPanel(uint32_t i) const { return m_Panel[i < 4 ? i : 0]; }

  // Steps of the frame; public with the fields for tests that set a state.
  uint32_t Build();
  int32_t RunMenu();
  uint32_t RunLeaveConfirm();
  void StartTween();
  void StepTween();
  void SlideAll(bool open, uint32_t ms);
  void PutCursorOn(const Button* b);
  void RestoreCursor();
  void CloseMenuInput();

  GraphicsSystem* m_pOwner = nullptr;
  uint32_t m_State = kMenuBuild;
  uint32_t m_MenuStep = 0;
  uint32_t m_BoxStep = 0;
  uint32_t m_Box = 0;  // 1 back to the title, 2 quit
  int32_t m_Answer = -1;
  uint32_t m_bOpen = 0;
  uint32_t m_bAllowed = 1;
  uint32_t m_bEdgeAllowed = 1;
  uint32_t m_bTweening = 0;
  uint32_t m_TweenStart = 0;
  uint32_t m_TweenDuration = kMenuTweenMs;
  int32_t m_Selection = -1;
  int32_t m_Result = -1;
  uint32_t m_HeldSetting0 = 0;
  uint32_t m_bOpenedByKey = 0;
  uint32_t m_BelowTimer = 0;
  uint32_t m_bBelowTiming = 0;
  // The cursor's visibility before the menu showed it.
  uint32_t m_bCursorWasShown = 1;
  GameSettings* m_pSettings = nullptr;
  Panel m_Panel[4];
  Button* m_pButton[kMenuButtons] = {};
  Button* m_pLeave[2] = {};
  CheckBox* m_pCheck[kSettingCount] = {};
};

SystemMenu* CreateSystemMenu(GraphicsSystem* owner);
void DestroySystemMenu(SystemMenu* menu);
