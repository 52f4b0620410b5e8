/*
 * Builds the battle's command buttons and check boxes from the catalogue's layout rows and passes
 * device phases, frame steps and drawing on to them. Build comes first: it makes the buttons, then
 * the check boxes, which are put together from some of those buttons. The device phases, FrameMove
 * and Render therefore walk the buttons alone and skip empty slots. The remaining methods apply
 * the shared button and check box functions to this menu's own arrays.
 */
#include "battle/battle_command_menu.h"

#include "platform/gfx_device.h"

namespace battle {

// The corners go in the order left top, left bottom, right top, right bottom. Without a texture
// list the look has its coordinates but a null texture.
SpriteFrame FrameLook(uint32_t frame, plat::Texture* const* textures) {
  const BattleFrame& f = GetBattleFrame(frame);
  SpriteFrame s;
  s.pTexture = textures ? textures[f.texture] : nullptr;
  s.uv[0] = Point2(f.left, f.top);
  s.uv[1] = Point2(f.left, f.bottom);
  s.uv[2] = Point2(f.right, f.top);
  s.uv[3] = Point2(f.right, f.bottom);
  return s;
}

CommandMenu::~CommandMenu() {
  // The check boxes go first because they were made from the buttons destroyed below.
  for (CheckBox*& cb : m_pCheckBoxes) {
    DestroyCheckBox(cb);
    cb = nullptr;
  }
  for (Button*& b : m_pButtons) {
    DestroyButton(b);
    b = nullptr;
  }
}

uint32_t CommandMenu::Build(plat::Texture* const* textures) {
  for (uint32_t i = 0; i < kCommandButtonCount; ++i) {
    // What exists is kept, so a call repeated after a failure goes on with the missing pieces.
    if (m_pButtons[i]) continue;
    const CommandButtonLayout& l = GetCommandButtonLayout(i);
    const SpriteFrame look = FrameLook(l.looks[0], textures);
    m_pButtons[i] = CreateButton(m_pGraphics, &look, l.x, l.y, l.z + 0.2f, l.width, l.height);
    if (!m_pButtons[i]) return plat::kFail;
  }
  ApplyLooks(textures);
  for (uint32_t box = 0; box < 2; ++box) {
    if (m_pCheckBoxes[box]) continue;
    // Box 0 uses button 7 as label and 8 and 9 as values; box 1 uses 10, 11 and 12.
    const uint32_t label = box == 0 ? 7 : 10;
    Button* const values[2] = {m_pButtons[label + 1], m_pButtons[label + 2]};
    m_pCheckBoxes[box] = CreateCheckBox(m_pButtons[label], values, 2);
    if (!m_pCheckBoxes[box]) return plat::kFail;
  }
  m_pButtons[kButtonMore]->SetHoldMode(1);
  m_pButtons[kButtonLess]->SetHoldMode(1);
  return 0;
}

uint32_t CommandMenu::ApplyLooks(plat::Texture* const* textures) {
  for (uint32_t i = 0; i < kCommandButtonCount; ++i) {
    if (!m_pButtons[i]) continue;
    const CommandButtonLayout& l = GetCommandButtonLayout(i);
    for (uint32_t look = 0; look < 3; ++look) {
      const SpriteFrame f = FrameLook(l.looks[look], textures);
      // Both look groups get the same three pictures.
      for (uint32_t group = 0; group < 2; ++group) m_pButtons[i]->SetLook(group, look, &f, l.width, l.height);
    }
  }
  return 0;
}

uint32_t CommandMenu::InitDeviceObjects(plat::Device* device) {
  for (Button* b : m_pButtons) {
    if (!b) continue;
    const uint32_t hr = b->InitDeviceObjects(device);
    if (plat::Failed(hr)) return hr;
  }
  return 0;
}

// The three phases share this body: empty slots are skipped, and the first failure ends the walk,
// so later buttons don't get the call.
#define FORWARD_PHASE(name)                      \
  uint32_t CommandMenu::name() {                 \
    for (Button* b : m_pButtons) {               \
      if (!b) continue;                          \
      const uint32_t hr = b->name();             \
      if (plat::Failed(hr)) return hr;           \
    }                                            \
    return 0;                                    \
  }
FORWARD_PHASE(RestoreDeviceObjects)
FORWARD_PHASE(InvalidateDeviceObjects)
FORWARD_PHASE(DeleteDeviceObjects)
#undef FORWARD_PHASE

void CommandMenu::FrameMove() {
  for (Button* b : m_pButtons)
    if (b) b->FrameMove();
}

void CommandMenu::Render() {
  for (Button* b : m_pButtons)
    if (b) b->Render();
}

void CommandMenu::ShowButtons(uint32_t first, uint32_t count, uint32_t flag) {
  if (first >= kCommandButtonCount) return;
  // Compared by subtraction, so a huge count cannot overflow: first 10 with count 5 becomes 3.
  if (count > kCommandButtonCount - first) count = kCommandButtonCount - first;
  ::ShowButtons(m_pButtons + first, count, flag ? 1 : 0);
}

void CommandMenu::ShowCheckBoxes(uint32_t flag, uint32_t closeValue, uint32_t interceptValue) {
  if (!flag) {
    ShowCheckBox(m_pCheckBoxes[0], 0);
    ShowCheckBox(m_pCheckBoxes[1], 0);
    return;
  }
  SelectCheckBoxValue(m_pCheckBoxes[0], closeValue ? 1 : 0);
  SelectCheckBoxValue(m_pCheckBoxes[1], interceptValue ? 1 : 0);
  ActivateCheckBox(m_pCheckBoxes[0]);
  ActivateCheckBox(m_pCheckBoxes[1]);
}

int32_t CommandMenu::ClickedButton() { return FindClickedButton(m_pButtons, kCommandButtonCount); }

int32_t CommandMenu::HoverAndClickCheckBoxes() {
  // The order matters: old looks are cleared before the hovered box is lit.
  ClearCheckBoxLooks(m_pCheckBoxes, 2);
  FindHoveredCheckBox(m_pCheckBoxes, 2);
  return FindClickedCheckBox(m_pCheckBoxes, 2);
}

void CommandMenu::DeactivateButtons(int32_t except) { ::DeactivateButtons(m_pButtons, kCommandButtonCount, except); }
void CommandMenu::ActivateButtons() { ::ActivateButtons(m_pButtons, kCommandButtonCount); }

uint32_t CommandMenu::HoldCount(uint32_t button) const {
  const Button* b = GetButton(button);
  return b ? b->GetHoldCount() : 0;
}

void CommandMenu::LightCheckBox(uint32_t box) { SetCheckBoxLook(GetCheckBox(box), kLookLit); }

}  // namespace battle
