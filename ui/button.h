// The push button of every screen and the check box built from buttons.
// A button has up to three looks (normal, lit, pressed) in two picture
// groups, an optional label and pip gauge; its owner steps it once a
// frame and reads the result (0 none, 1 hovered, 2 pressed).
#pragma once
#include <cstdint>

#include "engine/sprite.h"
#include "ui/ui_atlas.h"

namespace plat { class Device; }

enum : uint32_t { kButtonReady = 0, kButtonClick = 1, kButtonInert = 2, kButtonMoving = 3, kButtonHeld = 5 };
enum : uint32_t { kResultNone = 0, kResultHover = 1, kResultPress = 2 };
enum : uint32_t { kLookNormal = 0, kLookLit = 1, kLookPressed = 2 };

constexpr uint32_t kButtonTint = 0xFF808080;
constexpr uint32_t kButtonLitTint = 0xFFFFFFFF;
constexpr uint32_t kButtonDisabledTint = 0xFF1E1E1E;
constexpr uint32_t kClickMs = 400;
constexpr float kPressShiftX = 5, kPressShiftY = 3;
constexpr uint32_t kPipSlots = 20, kPipMax = 109;

class Button {
public:
  uint32_t SetLook(uint32_t group, uint32_t look, const SpriteFrame* frame, float width, float height);
  uint32_t LoadLook(uint32_t group, uint32_t look, plat::Texture* texture, const char* archivePath,
                    const char* memberName);
  void Show(uint32_t flag) { m_bVisible = flag; }
  void SetLabel(const char* text, uint32_t boxChars, float dx, float dy);
  uint32_t SetPips(uint32_t value, float dx, float dy);
  uint32_t MoveTo(float x, float y, uint32_t ms);
  uint32_t SlideTo(float x, float y, uint32_t start, uint32_t ms);
  void SetHoldMode(uint32_t flag) {
    m_bHoldMode = flag;
    m_HoldCount = 0;
  }
  uint32_t GetHoldCount() const { return m_bHoldMode == 1 ? m_HoldCount : 0; }
  void SetPressOffset(float dx, float dy);
  bool IsMouseOver() const;
  bool GetPosition(float* x, float* y, float* z) const;

  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();

  // The look drawn now (for tests and owners that check it): the visible
  // sprite, or null.
  Sprite* ShownLook() const;

  GraphicsSystem* m_pOwner = nullptr;
  Sprite* m_pLook[2][3] = {};
  uint32_t m_bPipsMade = 0;
  Sprite* m_pPip[kPipSlots] = {};
  uint32_t m_PipValue = 0;
  struct { float x, y, z; } m_PipPlace[kPipSlots] = {};
  uint32_t m_bLabel = 0;
  float m_LabelX = 0, m_LabelY = 0;
  char m_szLabel[256] = {};
  uint32_t m_bBusy = 0;
  uint32_t m_bEnabled = 1;
  uint32_t m_bVisible = 0;
  uint32_t m_bRepeatable = 0;
  uint32_t m_GroupMask = 1;
  uint32_t m_bArmed = 0;
  uint32_t m_bExternal = 0;
  uint32_t m_LookRequest = 0;
  uint32_t m_PrevLookRequest = 0;
  uint32_t m_bRequestSounds = 0;
  uint32_t m_bRequestFirstHalf = 0;
  float m_PressOffsetX = 0, m_PressOffsetY = 0;
  uint32_t m_bRequestPressedLook = 0;
  uint32_t m_bHoldMode = 0;
  uint32_t m_HoldCount = 0;
  uint32_t m_Result = 0;
  uint32_t m_PrevResult = 0;
  uint32_t m_State = kButtonInert;
  uint32_t m_ClickStart = 0;
  uint32_t m_ClickDuration = 0;
  float m_X = 0, m_Y = 0, m_Z = 0;
  float m_CentreOffX = 0, m_CentreOffY = 0;
  int32_t m_Hit[4] = {};  // left, top, right, bottom, inclusive
  float m_TargetX = 0, m_TargetY = 0;
  uint32_t m_MoveStart = 0;
  uint32_t m_MoveDuration = 0;
  uint32_t m_bForcedPress = 0;

private:
  friend Button* CreateButton(GraphicsSystem*, const SpriteFrame*, float, float, float, float, float);
  friend Button* CreateButtonFromPng(GraphicsSystem*, const char*, const char*, float, float, float,
                                     plat::Texture*);
  void SetUp(float x, float y, float z, float width, float height);
  void ShowPictures(uint32_t look, uint32_t tint, float x, float y, float ox, float oy);
};

// Null when the frame is missing or the sprite cannot be made.
Button* CreateButton(GraphicsSystem* owner, const SpriteFrame* frame, float x, float y, float z, float width,
                     float height);
Button* CreateButtonFromPng(GraphicsSystem* owner, const char* archivePath, const char* memberName, float x, float y,
                            float z, plat::Texture* texture);
// A button with all six looks: looks[group][look], the lit look of group 0
// the first picture; the second form shows the same three looks in both
// groups. Null as CreateButton, or when a look cannot be set.
Button* CreateButtonWithLooks(GraphicsSystem* owner, const SpriteFrame (&looks)[2][3], float x, float y, float z,
                              float width, float height);
Button* CreateButtonWithLooks(GraphicsSystem* owner, const SpriteFrame (&looks)[3], float x, float y, float z,
                              float width, float height);
void DestroyButton(Button* button);

// Enter, keypad Enter or the left button newly pressed.
bool IsButtonPressKey();

uint32_t ShowButtons(Button* const* buttons, uint32_t n, uint32_t flag);
int32_t FindHoveredButton(Button* const* buttons, uint32_t n);
// A press is reported once, in the frame it happens.
int32_t FindClickedButton(Button* const* buttons, uint32_t n);
uint32_t DeactivateButtons(Button* const* buttons, uint32_t n, int32_t except);
uint32_t ActivateButtons(Button* const* buttons, uint32_t n);

// An option switch: a label button and one button per value, of which
// only the selected one shows. The buttons stay their owner's.
struct CheckBox {
  uint32_t count = 0;
  uint32_t selected = 0;
  Button* pLabel = nullptr;
  Button** pValues = nullptr;
  Button* Selected() const { return pValues[selected < count ? selected : 0]; }
};

CheckBox* CreateCheckBox(Button* label, Button* const* values, uint32_t count);
void DestroyCheckBox(CheckBox* cb);
uint32_t ShowCheckBox(CheckBox* cb, uint32_t flag);
uint32_t ActivateCheckBox(CheckBox* cb);
uint32_t DeactivateCheckBox(CheckBox* cb);
uint32_t FocusCheckBox(CheckBox* cb);
uint32_t SelectCheckBoxValue(CheckBox* cb, uint32_t value);
uint32_t SetCheckBoxLook(CheckBox* cb, uint32_t look);
uint32_t SlideCheckBox(CheckBox* cb, float labelX, float labelY, float valueX, float valueY, uint32_t ms,
                       uint32_t start);
uint32_t AnimateCheckBox(CheckBox* cb);
uint32_t ClearCheckBoxLooks(CheckBox* const* cbs, uint32_t n);
int32_t FindHoveredCheckBox(CheckBox* const* cbs, uint32_t n);
int32_t FindClickedCheckBox(CheckBox* const* cbs, uint32_t n);
uint32_t ShowCheckBoxes(CheckBox* const* cbs, uint32_t n, uint32_t flag);
uint32_t ActivateCheckBoxes(CheckBox* const* cbs, uint32_t n);
uint32_t DeactivateCheckBoxes(CheckBox* const* cbs, uint32_t n, int32_t except);
bool IsCheckBoxBusy(const CheckBox* cb);
uint32_t ReleaseCheckBox(CheckBox* cb);
uint32_t ReleaseCheckBoxes(CheckBox* const* cbs, uint32_t n);
