// The battle's 13 command buttons and its two check boxes (close formation,
// auto-intercept), with the operations the command input asks for. The HUD
// owns one; the buttons take their looks from the HUD's textures.
#pragma once
#include <cstdint>

#include "battle/battle_catalogue.h"
#include "ui/button.h"

namespace plat { class Device; class Texture; }

namespace battle {

class CommandMenu {
public:
  explicit CommandMenu(GraphicsSystem* graphics) : m_pGraphics(graphics) {}
  ~CommandMenu();
  CommandMenu(const CommandMenu&) = delete;
  CommandMenu& operator=(const CommandMenu&) = delete;

  // Makes the missing buttons and check boxes from the frames on these
  // textures, gives every button its looks and sets the hold mode of
  // "more" and "less" (again on every run). 0 or a failure.
  uint32_t Build(plat::Texture* const* textures);
  // The looks again, after a texture swap.
  uint32_t ApplyLooks(plat::Texture* const* textures);

  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t DeleteDeviceObjects();
  void FrameMove();  // one step of every button
  void Render();

  // Buttons [first, first + count): shown and ready, or hidden and inert.
  void ShowButtons(uint32_t first, uint32_t count, uint32_t flag);
  // Both check boxes shown and active with these values, or hidden and inert.
  void ShowCheckBoxes(uint32_t flag, uint32_t closeValue, uint32_t interceptValue);
  int32_t ClickedButton();
  // Clears the check boxes' looks, lights the hovered one and answers the
  // clicked one (-1 none).
  int32_t HoverAndClickCheckBoxes();
  void DeactivateButtons(int32_t except);
  void ActivateButtons();
  uint32_t HoldCount(uint32_t button) const;
  void LightCheckBox(uint32_t box);

  Button* GetButton(uint32_t i) const { return i < kCommandButtonCount ? m_pButtons[i] : nullptr; }
  CheckBox* GetCheckBox(uint32_t i) const { return i < 2 ? m_pCheckBoxes[i] : nullptr; }

private:
  GraphicsSystem* m_pGraphics;
  Button* m_pButtons[kCommandButtonCount] = {};
  CheckBox* m_pCheckBoxes[2] = {};
};

// A frame as a button look: its texture and four corners.
SpriteFrame FrameLook(uint32_t frame, plat::Texture* const* textures);

}  // namespace battle
