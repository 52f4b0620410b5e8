/*
 * Builds clickable buttons out of sprites, runs their press, hold and slide behaviour frame by
 * frame, and pairs buttons into check boxes. A button keeps two groups of three looks, and the lit
 * look of group 0 stands in wherever a chosen look is absent. FrameMove is the centre: it turns
 * the state, the pointer and the clock into a result, a look, a tint and a position, then passes
 * these to the sprites, the label and the pips. The find functions read the stored results, so
 * they report what the last FrameMove saw. Check boxes switch their buttons to external control
 * and drive them through look requests, which have to be renewed each frame.
 */
#include "ui/button.h"

#include <cstring>
#include <new>

#include "engine/input.h"
#include "engine/sprite.h"
#include "engine/input.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "platform/sjis.h"
#include "ui/ui_context.h"

namespace {

// Added to the button's own depth when its label is queued, so the text has a depth apart from the
// picture.
constexpr float kLabelDepth = 0.02f;

// Returns a sprite the caller owns, or null. The halves are taken in whole pixels, so a width of
// 75 gives 37, the same rounding SetUp uses for the hit rectangle.
Sprite* MakeLook(GraphicsSystem* owner, const SpriteFrame& frame, float width, float height) {
  if (!owner) return nullptr;
  uint32_t w = uint32_t(width), h = uint32_t(height);
  auto* s = new (std::nothrow) Sprite(owner, width, height, float(w / 2), float(h / 2));
  if (!s) return nullptr;
  // A sprite object can exist without its quad; that counts as failure here, and the object is
  // freed before returning.
  if (!s->GetQuad()) {
    delete s;
    return nullptr;
  }
  s->SetTexture(frame.pTexture);
  s->SetUV(frame.uv[0].x, frame.uv[0].y, frame.uv[1].x, frame.uv[1].y, frame.uv[2].x, frame.uv[2].y, frame.uv[3].x,
           frame.uv[3].y);
  s->SetScale(1, 1);
  return s;
}

// Calls Show just when the state differs, and accepts null so that callers can pass empty look
// slots.
void SetShown(Sprite* s, bool show) {
  if (s && (s->IsShown() != 0) != show) s->Show(show ? 1 : 0);
}

// Keeps a held button held. This and the next two functions ask about the same two keys and mouse
// button, but for a different input state.
bool PressKeyDown() {
  return NQ_GetKey(dik::kReturn, kInputDown) || NQ_GetKey(dik::kNumpadEnter, kInputDown) ||
         NQ_GetMouseButton(0, kInputDown);
}

// Consulted for auto-repeat, and just while a repeatable button is armed.
bool PressKeyTriggered() {
  return NQ_GetKey(dik::kReturn, kInputTriggered) || NQ_GetKey(dik::kNumpadEnter, kInputTriggered) ||
         NQ_GetMouseButton(0, kInputTriggered);
}

}  // namespace

// Starts a fresh click, and is also the test FindClickedCheckBox makes.
bool IsButtonPressKey() {
  return NQ_GetKey(dik::kReturn, kInputPressed) || NQ_GetKey(dik::kNumpadEnter, kInputPressed) ||
         NQ_GetMouseButton(0, kInputPressed);
}

// ---- Creation ----

void Button::SetUp(float x, float y, float z, float width, float height) {
  // The creators store the first picture before calling this. Looks added later are placed by
  // SetLook or LoadLook from the position saved below.
  if (Sprite* primary = m_pLook[0][kLookLit]) {
    primary->SetPosition(x, y, z);
    primary->SetColour(kButtonTint);
  }
  m_X = x;
  m_Y = y;
  m_Z = z;
  // x and y are the button's centre. With x = 100 and width 75 the half is 37, so the hit
  // rectangle runs from 63 to 137.
  int32_t hw = int32_t(width) / 2, hh = int32_t(height) / 2;
  m_CentreOffX = float(-hw);
  m_CentreOffY = float(-hh);
  m_Hit[0] = int32_t(x - float(hw));
  m_Hit[1] = int32_t(y - float(hh));
  m_Hit[2] = int32_t(x + float(hw));
  m_Hit[3] = int32_t(y + float(hh));
}

// The caller owns the result and frees it with DestroyButton. The single picture goes into the
// slot that ShowPictures falls back on, so such a button works without any other look.
Button* CreateButton(GraphicsSystem* owner, const SpriteFrame* frame, float x, float y, float z, float width,
                     float height) {
  // Without a picture there is no button at all, rather than half of one.
  if (!owner || !frame) return nullptr;
  auto* b = new (std::nothrow) Button;
  if (!b) return nullptr;
  b->m_pOwner = owner;
  b->m_pLook[0][kLookLit] = MakeLook(owner, *frame, width, height);
  if (!b->m_pLook[0][kLookLit]) {
    delete b;
    return nullptr;
  }
  b->SetUp(x, y, z, width, height);
  return b;
}

Button* CreateButtonWithLooks(GraphicsSystem* owner, const SpriteFrame (&looks)[2][3], float x, float y, float z,
                              float width, float height) {
  Button* b = CreateButton(owner, &looks[0][kLookLit], x, y, z, width, height);
  if (!b) return nullptr;
  for (uint32_t g = 0; g < 2; ++g)
    for (uint32_t k = 0; k < 3; ++k) {
      // CreateButton has already made this look from the same frame.
      if (g == 0 && k == kLookLit) continue;
      if (b->SetLook(g, k, &looks[g][k], width, height) != 0) {
        // Frees the looks made so far too, so a failure part way leaves nothing behind.
        DestroyButton(b);
        return nullptr;
      }
    }
  return b;
}

// Both groups get the same frames, so the setting that picks the group makes no visible
// difference.
Button* CreateButtonWithLooks(GraphicsSystem* owner, const SpriteFrame (&looks)[3], float x, float y, float z,
                              float width, float height) {
  const SpriteFrame both[2][3] = {{looks[0], looks[1], looks[2]}, {looks[0], looks[1], looks[2]}};
  return CreateButtonWithLooks(owner, both, x, y, z, width, height);
}

// Takes its size from the loaded sprite instead of from the caller. Until the button holds the
// sprite, each failure path has to delete it here.
Button* CreateButtonFromPng(GraphicsSystem* owner, const char* archivePath, const char* memberName, float x, float y,
                            float z, plat::Texture* texture) {
  if (!owner) return nullptr;
  Sprite* s = CreateSpriteFromPng(owner, texture, archivePath, memberName, 1);
  if (!s) return nullptr;
  if (!s->GetQuad()) {
    delete s;
    return nullptr;
  }
  auto* b = new (std::nothrow) Button;
  if (!b) {
    delete s;
    return nullptr;
  }
  b->m_pOwner = owner;
  b->m_pLook[0][kLookLit] = s;
  b->SetUp(x, y, z, s->Width(), s->Height());
  return b;
}

// The button owns its look and pip sprites, so they go first. A check box that still points at
// this button must not be used afterwards.
void DestroyButton(Button* button) {
  if (!button) return;
  for (auto& group : button->m_pLook)
    for (Sprite*& s : group) {
      delete s;
      s = nullptr;
    }
  for (Sprite*& s : button->m_pPip) {
    delete s;
    s = nullptr;
  }
  delete button;
}

// The old sprite is deleted before the new one is made, so on failure the slot is left empty and
// drawing falls back to the primary picture.
uint32_t Button::SetLook(uint32_t group, uint32_t look, const SpriteFrame* frame, float width, float height) {
  if (group > 1 || look > 2 || !frame) return plat::kFail;
  delete m_pLook[group][look];
  m_pLook[group][look] = MakeLook(m_pOwner, *frame, width, height);
  if (!m_pLook[group][look]) return plat::kFail;
  // Uses the current position, so a look may be replaced after the button has been moved.
  m_pLook[group][look]->SetPosition(m_X, m_Y, m_Z);
  return 0;
}

uint32_t Button::LoadLook(uint32_t group, uint32_t look, plat::Texture* texture, const char* archivePath,
                          const char* memberName) {
  if (group > 1 || look > 2 || !m_pOwner) return plat::kFail;
  delete m_pLook[group][look];
  // Emptied before loading, so a failed load cannot leave a pointer to the deleted sprite.
  m_pLook[group][look] = nullptr;
  Sprite* s = CreateSpriteFromPng(m_pOwner, texture, archivePath, memberName, 1);
  if (s && !s->GetQuad()) {
    delete s;
    s = nullptr;
  }
  if (!s) return plat::kFail;
  s->SetPosition(m_X, m_Y, m_Z);
  m_pLook[group][look] = s;
  return 0;
}

// A null text leaves the present label as it is.
void Button::SetLabel(const char* text, uint32_t boxChars, float dx, float dy) {
  if (!text) return;
  m_bLabel = 1;
  // A text too long for the field is cut on a character boundary.
  plat::SjisCopy(m_szLabel, sizeof m_szLabel, text);
  int32_t len = int32_t(std::strlen(m_szLabel));
  // Centres the text in a box of boxChars cells 24 wide, counting 12 for each byte, so a two-byte
  // character takes a full cell. With 6 cells and 8 bytes this is (144 - 84) / 2 = 30, measured
  // from the button's left edge. The length is taken after the copy, so a cut text is centred by
  // what remains.
  m_LabelX = float((24 * int32_t(boxChars) - 12 * (len - 1)) / 2) + m_CentreOffX + dx;
  m_LabelY = dy + m_CentreOffY;
}

// Shows a number as pips, one kind for tens and another for ones: 23 fills slots 0 and 1 with tens
// and slots 10 to 12 with ones.
uint32_t Button::SetPips(uint32_t value, float dx, float dy) {
  if (m_bPipsMade) return plat::kFail;
  // Set before any sprite is made, so a second call is refused even if this one fails half way.
  // Pips already made stay and are freed by DestroyButton.
  m_bPipsMade = 1;
  if (value > kPipMax) value = kPipMax;
  m_PipValue = value;
  for (uint32_t i = 0; i < value / 10; ++i) {
    m_pPip[i] = CreatePipSprite(m_pOwner, 1);
    if (!m_pPip[i]) return plat::kFail;
    // x and y are offsets that FrameMove adds to the button's position, but the depth is absolute.
    // The tiny step per pip gives neighbours different depths.
    m_PipPlace[i] = {34.0f * float(i) + dx + m_CentreOffX + 3, dy + m_CentreOffY, m_Z + 0.001f + 0.00001f * float(i)};
  }
  for (uint32_t k = 0; k < value % 10; ++k) {
    uint32_t i = 10 + k;
    m_pPip[i] = CreatePipSprite(m_pOwner, 0);
    if (!m_pPip[i]) return plat::kFail;
    m_PipPlace[i] = {34.0f * float(k) + dx + m_CentreOffX + 11, dy + m_CentreOffY + 28,
                     m_Z + 0.002f + 0.00001f * float(i) + 0.0001f};
  }
  return 0;
}

// ---- Moves ----

uint32_t Button::MoveTo(float x, float y, uint32_t ms) {
  // A zero time jumps at once. During a running move the x and y passed here are not used.
  if (ms == 0) {
    if (m_State == kButtonMoving) {
      m_MoveDuration = 0;  // ends at its own target next frame
      return 0;
    }
    // The hit rectangle holds whole pixels and is shifted by the truncated distance: from 10.0 to
    // 25.7 it moves by 15.
    int32_t dx = int32_t(x - m_X), dy = int32_t(y - m_Y);
    m_Hit[0] += dx;
    m_Hit[2] += dx;
    m_Hit[1] += dy;
    m_Hit[3] += dy;
    m_X = x;
    m_Y = y;
    return 0;
  }
  // Refused while a press or another move is under way. A timed move ends inert, so the button has
  // to be activated again before it can be clicked.
  if (m_bBusy) return plat::kFail;
  m_State = kButtonMoving;
  m_bBusy = 1;
  m_TargetX = x;
  m_TargetY = y;
  m_MoveStart = plat::ClockMs();
  m_MoveDuration = ms;
  return 0;
}

// A shared start time keeps several buttons in step even if they are started a little apart; 0
// keeps the time MoveTo took. The start must not lie ahead of the clock, because the unsigned
// difference would wrap and end the move at once.
uint32_t Button::SlideTo(float x, float y, uint32_t start, uint32_t ms) {
  if (ms == 0) return MoveTo(x, y, 0);
  if (m_bBusy) return plat::kFail;
  uint32_t hr = MoveTo(x, y, ms);
  if (hr == 0 && start != 0) m_MoveStart = start;
  return hr;
}

void Button::SetPressOffset(float dx, float dy) {
  // FrameMove reads these offsets just for external buttons; the others use the fixed press shift.
  if (!m_bExternal) return;
  m_PressOffsetX = dx;
  m_PressOffsetY = dy;
}

// The rectangle stays at the starting place during a timed move and jumps to the target when the
// move ends.
bool Button::IsMouseOver() const { return NQ_IsMouseInRect(m_Hit[0], m_Hit[1], m_Hit[2], m_Hit[3], 1); }

// Reads the place from a sprite and not from m_X and m_Y, so during a timed move it gives the
// point reached so far. False means there is no picture to ask.
bool Button::GetPosition(float* x, float* y, float* z) const {
  uint32_t g = (UiSetting0() & m_GroupMask) ? 1 : 0;
  Sprite* s = m_pLook[g][kLookNormal] ? m_pLook[g][kLookNormal] : m_pLook[0][kLookLit];
  if (!s) return false;
  return s->GetPosition(x, y, z) == 0;
}

// Returns the first shown look in slot order. ShowPictures leaves at most one shown, so the order
// does not matter after a FrameMove.
Sprite* Button::ShownLook() const {
  for (auto& group : m_pLook)
    for (Sprite* s : group)
      if (s && s->IsShown()) return s;
  return nullptr;
}

// ---- Device phases ----

#define BUTTON_PHASE(call)                              \
  for (auto& group : m_pLook)                           \
    for (Sprite* s : group)                             \
      if (s) {                                          \
        uint32_t hr = s->call;                          \
        if (plat::Failed(hr)) return hr;                \
      }                                                 \
  for (Sprite* s : m_pPip)                              \
    if (s) {                                            \
      uint32_t hr = s->call;                            \
      if (plat::Failed(hr)) return hr;                  \
    }                                                   \
  return 0;

// The four phases forward to the looks and then the pips, skip empty slots, and stop at the first
// failure, so later sprites may not have been reached.
uint32_t Button::InitDeviceObjects(plat::Device*) { BUTTON_PHASE(InitDeviceObjects()) }
uint32_t Button::RestoreDeviceObjects() { BUTTON_PHASE(RestoreDeviceObjects()) }
uint32_t Button::InvalidateDeviceObjects() { BUTTON_PHASE(InvalidateDeviceObjects()) }
uint32_t Button::DeleteDeviceObjects() { BUTTON_PHASE(DeleteDeviceObjects()) }
#undef BUTTON_PHASE

// Calls the hidden looks as well; which picture is shown was settled earlier by ShowPictures.
uint32_t Button::Render() {
  for (auto& group : m_pLook)
    for (Sprite* s : group)
      if (s) s->Render();
  for (Sprite* s : m_pPip)
    if (s) s->Render();
  return 0;
}

// ---- The click machine ----

void Button::ShowPictures(uint32_t look, uint32_t tint, float x, float y, float ox, float oy) {
  Sprite* primary = m_pLook[0][kLookLit];
  if (!m_bVisible) {
    for (auto& group : m_pLook)
      for (Sprite* s : group) SetShown(s, false);
    return;
  }
  // The group is chosen anew on each call, so a change of the setting shows on the next frame
  // without rebuilding the button.
  uint32_t g = (UiSetting0() & m_GroupMask) ? 1 : 0;
  Sprite* chosen = m_pLook[g][look];
  if (!chosen) {
    // One picture stands for all looks: tinted, and shifted when pressed.
    for (auto& group : m_pLook)
      for (Sprite* s : group)
        if (s != primary) SetShown(s, false);
    if (primary) {
      primary->SetColour(tint);
      primary->SetPosition(x + ox, y + oy, m_Z);
      SetShown(primary, true);
    }
    return;
  }
  // With separate pictures the look itself shows the state, so an enabled button keeps one tint
  // throughout, and a disabled one takes the tint passed in.
  uint32_t colour = m_bEnabled ? kButtonLitTint : tint;
  for (auto& group : m_pLook)
    for (Sprite* s : group) {
      if (!s) continue;
      // Hidden looks are tinted and placed too, so a switch needs no catching up and GetPosition
      // can read the normal look at any time. The press shift is left out, as the pressed picture
      // stands for it.
      s->SetColour(colour);
      s->SetPosition(x, y, m_Z);
      SetShown(s, s == chosen);
    }
}

uint32_t Button::FrameMove() {
  // Read once, so all timing within this frame agrees.
  const uint32_t now = plat::ClockMs();
  uint32_t r = kResultNone, k = kLookNormal;
  uint32_t tint = m_bEnabled ? kButtonTint : kButtonDisabledTint;
  float x = m_X, y = m_Y, ox = 0, oy = 0;

  switch (m_State) {
    case kButtonReady:
      if (!m_bEnabled) break;
      if (!m_bExternal) {
        if (IsMouseOver() || m_bForcedPress) {
          tint = kButtonLitTint;
          k = kLookLit;
          // A press is a fresh key, a forced press, which needs no pointer over the button, or a
          // repeating key on a button armed by an earlier click.
          bool pressed = IsButtonPressKey() || m_bForcedPress || (m_bArmed && PressKeyTriggered());
          if (!pressed) {
            r = kResultHover;
          } else {
            UiPlaySE(1);
            // Blocks timed moves until the press is over.
            m_bBusy = 1;
            if (!m_bHoldMode) {
              m_ClickDuration = kClickMs;
              m_ClickStart = now;
              m_State = kButtonClick;
              if (m_bRepeatable) m_bArmed = 1;
            } else {
              m_State = kButtonHeld;
              m_HoldCount = 0;
            }
            r = kResultPress;
            // A forced press counts once.
            m_bForcedPress = 0;
          }
        } else if (m_bRepeatable) {
          // Once the pointer leaves, the repeating key no longer counts, and coming back needs a
          // fresh press.
          m_bArmed = 0;
        }
      } else {
        m_bBusy = 0;
        // The pointer is ignored here; the controlling code says which look it wants. An
        // out-of-range request counts as normal.
        uint32_t request = m_LookRequest <= kLookPressed ? m_LookRequest : kLookNormal;
        k = request;
        if (request != kLookNormal) tint = kButtonLitTint;
        if (request == kLookPressed) {
          r = kResultPress;
          m_bBusy = 1;
          m_ClickDuration = kClickMs;
          m_ClickStart = now;
          m_State = kButtonClick;
          // These two flags tell AnimateCheckBox which half of the click is running and which look
          // to keep.
          m_bRequestFirstHalf = 1;
          m_bRequestPressedLook = 1;
          if (m_bRequestSounds) UiPlaySE(1);
        } else if (request == kLookLit) {
          // Sounds on the step from normal to lit, not on each frame the lit request is repeated.
          if (m_bRequestSounds && m_PrevLookRequest != kLookLit && m_PrevLookRequest != kLookPressed) UiPlaySE(0);
        }
        m_PrevLookRequest = m_LookRequest;
        // A request lasts one frame, so a button whose owner stops asking falls back to normal.
        m_LookRequest = 0;
      }
      break;

    case kButtonClick: {
      r = kResultPress;
      k = kLookLit;
      tint = kButtonLitTint;
      // Unsigned subtraction stays right when the clock wraps. With a duration of 200, the pressed
      // look lasts up to 99, the lit look from 100 to 199, and the click ends at 200.
      uint32_t elapsed = now - m_ClickStart;
      if (elapsed < m_ClickDuration / 2) {
        k = kLookPressed;
        ox = kPressShiftX;
        oy = kPressShiftY;
      } else if (elapsed < m_ClickDuration) {
        if (m_bArmed && IsMouseOver() && PressKeyTriggered()) {
          // An auto-repeat starts the click over; the next frame reports it
          // as a new press.
          UiPlaySE(1);
          // FindClickedButton looks for a change into press, so one frame must report something
          // else for the repeat to count.
          r = kResultHover;
          k = kLookPressed;
          ox = kPressShiftX;
          oy = kPressShiftY;
          m_ClickStart = now;
        }
        // Signals the second half of the click to AnimateCheckBox, which then drops the offset and
        // the pressed look.
        if (m_bExternal) m_bRequestFirstHalf = 0;
      } else {
        m_bBusy = 0;
        // A button that is not repeatable works once and then waits for ActivateButtons.
        m_State = m_bRepeatable ? kButtonReady : kButtonInert;
      }
      if (m_bExternal) {
        // Overrides the timed look and shift above, so that a label and its value can be animated
        // as a pair.
        k = m_bRequestPressedLook ? kLookPressed : kLookLit;
        ox = m_PressOffsetX;
        oy = m_PressOffsetY;
      }
      break;
    }

    case kButtonInert:
      // Also frees a button whose click or move was cut short by DeactivateButtons.
      m_bBusy = 0;
      break;

    case kButtonMoving: {
      uint32_t elapsed = now - m_MoveStart;
      // A decision key finishes the slide at once.
      if (IsDecisionKey()) elapsed = m_MoveDuration;
      if (elapsed < m_MoveDuration) {
        // Reached just when elapsed is below the duration, so the divisor is never zero. m_X stays
        // at the start until the end: from 0 to 200 over 400 ms, 100 ms in gives 50.
        float t = float(elapsed) / float(m_MoveDuration);
        x = m_X + (m_TargetX - m_X) * t;
        y = m_Y + (m_TargetY - m_Y) * t;
      } else {
        // The rectangle and the stored position change together here, so pointer tests match the
        // picture again.
        int32_t dx = int32_t(m_TargetX - m_X), dy = int32_t(m_TargetY - m_Y);
        m_Hit[0] += dx;
        m_Hit[2] += dx;
        m_Hit[1] += dy;
        m_Hit[3] += dy;
        m_X = x = m_TargetX;
        m_Y = y = m_TargetY;
        m_bBusy = 0;
        m_State = kButtonInert;
      }
      break;
    }

    case kButtonHeld: {
      bool inside = IsMouseOver();
      if (inside && PressKeyDown()) {
        r = kResultPress;
        k = kLookPressed;
        tint = kButtonLitTint;
        ox = kPressShiftX;
        oy = kPressShiftY;
        // Counts the frames the button has been held after the one that started the press.
        ++m_HoldCount;
      } else {
        // Letting go or sliding off the button ends the hold, and the button is ready again at
        // once.
        m_bBusy = 0;
        m_State = kButtonReady;
        m_HoldCount = 0;
        if (inside) {
          tint = kButtonLitTint;
          r = kResultHover;
          k = kLookLit;
        }
      }
      break;
    }

    default:
      break;
  }

  ShowPictures(k, tint, x, y, ox, oy);

  // The order matters: the old result is saved first, the hover sound compares against it, and
  // then it is replaced. Going from press back to hover stays silent.
  m_PrevResult = m_Result;
  if (r == kResultHover && m_Result == kResultNone) UiPlaySE(0);
  m_Result = r;

  for (auto& group : m_pLook)
    for (Sprite* s : group)
      if (s) s->FrameMove();

  // The text is queued anew each frame, so hiding the button stops its label too. The label takes
  // the press shift even where the picture does not, plus 2 more downwards in the pressed look.
  if (m_bLabel && m_bVisible)
    UiQueueText(2, tint, m_szLabel, x + m_LabelX + ox, y + m_LabelY + oy + (k == kLookPressed ? 2.0f : 0.0f),
                m_Z + kLabelDepth);

  if (m_bPipsMade)
    for (uint32_t i = 0; i < kPipSlots; ++i) {
      Sprite* s = m_pPip[i];
      if (!s) continue;
      // Pips follow a slide but not the press shift.
      s->SetPosition(x + m_PipPlace[i].x, y + m_PipPlace[i].y, m_PipPlace[i].z);
      s->SetColour(tint);
      SetShown(s, m_bVisible != 0);
      s->FrameMove();
    }
  return 0;
}

// ---- Arrays of buttons ----

uint32_t ShowButtons(Button* const* buttons, uint32_t n, uint32_t flag) {
  if (!buttons) return 0;
  for (uint32_t i = 0; i < n; ++i)
    if (buttons[i]) buttons[i]->Show(flag);
  // Showing also makes the buttons clickable and hiding makes them inert; any other flag leaves
  // their states alone.
  if (flag == 1) ActivateButtons(buttons, n);
  else if (flag == 0) DeactivateButtons(buttons, n, -1);
  return 0;
}

// The lowest index wins if several report hover.
int32_t FindHoveredButton(Button* const* buttons, uint32_t n) {
  if (!buttons) return -1;
  for (uint32_t i = 0; i < n; ++i)
    if (buttons[i] && buttons[i]->m_Result == kResultHover) return int32_t(i);
  return -1;
}

// A click reports press over many frames, but the previous result lets it be found just on the
// first. Call this once per frame, after FrameMove.
int32_t FindClickedButton(Button* const* buttons, uint32_t n) {
  if (!buttons) return -1;
  for (uint32_t i = 0; i < n; ++i)
    if (buttons[i] && buttons[i]->m_Result == kResultPress && buttons[i]->m_PrevResult != kResultPress)
      return int32_t(i);
  return -1;
}

// Pass -1 as the exception to stop them all.
uint32_t DeactivateButtons(Button* const* buttons, uint32_t n, int32_t except) {
  if (!buttons) return 0;
  for (uint32_t i = 0; i < n; ++i)
    if (buttons[i] && int32_t(i) != except) buttons[i]->m_State = kButtonInert;
  return 0;
}

// Also revives buttons left inert by a finished click or slide.
uint32_t ActivateButtons(Button* const* buttons, uint32_t n) {
  if (!buttons) return 0;
  for (uint32_t i = 0; i < n; ++i)
    if (buttons[i]) buttons[i]->m_State = kButtonReady;
  return 0;
}

// ---- Check boxes ----

CheckBox* CreateCheckBox(Button* label, Button* const* values, uint32_t count) {
  // The functions below use the label and values without checking them, so a null is refused here.
  if (!label || !values || count == 0) return nullptr;
  for (uint32_t i = 0; i < count; ++i)
    if (!values[i]) return nullptr;
  auto* cb = new (std::nothrow) CheckBox;
  if (!cb) return nullptr;
  // The array is the check box's own copy, so the caller's may go away, but the buttons must
  // outlive the check box.
  cb->pValues = new (std::nothrow) Button*[count];
  if (!cb->pValues) {
    delete cb;
    return nullptr;
  }
  cb->count = count;
  cb->pLabel = label;
  label->m_bExternal = 1;
  label->m_LookRequest = 0;
  // Just the label makes sounds, otherwise the pair would play each one twice.
  label->m_bRequestSounds = 1;
  for (uint32_t i = 0; i < count; ++i) {
    cb->pValues[i] = values[i];
    values[i]->m_bExternal = 1;
    values[i]->m_LookRequest = 0;
    values[i]->m_bRequestSounds = 0;
  }
  return cb;
}

// Leaves the buttons alive and still under external control; call ReleaseCheckBox first to give
// them back to the pointer.
void DestroyCheckBox(CheckBox* cb) {
  if (!cb) return;
  delete[] cb->pValues;
  delete cb;
}

uint32_t ShowCheckBox(CheckBox* cb, uint32_t flag) {
  if (!cb) return plat::kFail;
  cb->pLabel->Show(flag);
  // Values share one place on screen in use, so all but the selected one are hidden.
  for (uint32_t i = 0; i < cb->count; ++i) cb->pValues[i]->Show(i == cb->selected ? flag : 0);
  // Leaves the check box inert even when shown; ActivateCheckBox therefore sets its states after
  // this call.
  DeactivateCheckBox(cb);
  return 0;
}

uint32_t ActivateCheckBox(CheckBox* cb) {
  if (!cb) return plat::kFail;
  ShowCheckBox(cb, 1);
  cb->pLabel->m_State = kButtonReady;
  cb->Selected()->m_State = kButtonReady;
  return 0;
}

uint32_t DeactivateCheckBox(CheckBox* cb) {
  if (!cb) return plat::kFail;
  cb->pLabel->m_State = kButtonInert;
  for (uint32_t i = 0; i < cb->count; ++i) cb->pValues[i]->m_State = kButtonInert;
  return 0;
}

uint32_t FocusCheckBox(CheckBox* cb) {
  if (!cb) return plat::kFail;
  Button* v = cb->Selected();
  // Puts the pointer on the value's centre, so the next hover search finds this check box.
  NQ_SetMousePos(int32_t(v->m_X), int32_t(v->m_Y), 1);
  return SetCheckBoxLook(cb, kLookLit);
}

// Records the choice without redrawing; the new value appears with the next ShowCheckBox or
// ActivateCheckBox.
uint32_t SelectCheckBoxValue(CheckBox* cb, uint32_t value) {
  if (!cb || value >= cb->count) return plat::kFail;
  cb->selected = value;
  return 0;
}

uint32_t SetCheckBoxLook(CheckBox* cb, uint32_t look) {
  if (!cb) return plat::kFail;
  for (Button* b : {cb->pLabel, cb->Selected()}) {
    b->m_bExternal = 1;
    b->m_LookRequest = look;
  }
  return 0;
}

// Hidden values slide too, so whichever is selected later is already in place. One refusal makes
// the result a failure, but the rest still move.
uint32_t SlideCheckBox(CheckBox* cb, float labelX, float labelY, float valueX, float valueY, uint32_t ms,
                       uint32_t start) {
  if (!cb) return plat::kFail;
  uint32_t hr = cb->pLabel->SlideTo(labelX, labelY, start, ms);
  for (uint32_t i = 0; i < cb->count; ++i)
    if (plat::Failed(cb->pValues[i]->SlideTo(valueX, valueY, start, ms))) hr = plat::kFail;
  return hr;
}

// Call each frame after a click: 1 means it is still running, 0 that both buttons are ready and
// lit again. The label's timing leads and the value follows it.
uint32_t AnimateCheckBox(CheckBox* cb) {
  if (!cb) return 0;
  Button* label = cb->pLabel;
  Button* value = cb->Selected();
  if (label->m_bBusy) {
    bool firstHalf = label->m_bRequestFirstHalf == 1;
    for (Button* b : {label, value}) {
      if (firstHalf) {
        b->SetPressOffset(kPressShiftX, kPressShiftY);
      } else {
        b->SetPressOffset(0, 0);
        b->m_bRequestPressedLook = 0;
      }
    }
    return 1;
  }
  for (Button* b : {label, value}) {
    b->m_State = kButtonReady;
    b->m_bExternal = 1;
    b->m_LookRequest = kLookLit;
  }
  return 0;
}

uint32_t ClearCheckBoxLooks(CheckBox* const* cbs, uint32_t n) {
  if (!cbs) return 0;
  for (uint32_t i = 0; i < n; ++i) {
    CheckBox* cb = cbs[i];
    // A check box in mid-click or inert keeps its requests.
    if (!cb || cb->pLabel->m_State != kButtonReady) continue;
    cb->pLabel->m_LookRequest = 0;
    for (uint32_t v = 0; v < cb->count; ++v) cb->pValues[v]->m_LookRequest = 0;
  }
  return 0;
}

// Also requests the lit look for the one found. FrameMove uses up that request, so this has to be
// called each frame to keep it lit.
int32_t FindHoveredCheckBox(CheckBox* const* cbs, uint32_t n) {
  if (!cbs) return -1;
  for (uint32_t i = 0; i < n; ++i) {
    CheckBox* cb = cbs[i];
    if (!cb || cb->pLabel->m_State != kButtonReady) continue;
    if (cb->pLabel->IsMouseOver() || cb->Selected()->IsMouseOver()) {
      SetCheckBoxLook(cb, kLookLit);
      return int32_t(i);
    }
  }
  return -1;
}

int32_t FindClickedCheckBox(CheckBox* const* cbs, uint32_t n) {
  if (!cbs || !IsButtonPressKey()) return -1;
  for (uint32_t i = 0; i < n; ++i) {
    CheckBox* cb = cbs[i];
    if (!cb || cb->pLabel->m_State != kButtonReady) continue;
    if (cb->pLabel->IsMouseOver()) return int32_t(i);
    // Tests the rectangles of all values, whereas the hover search tests just the selected one.
    for (uint32_t v = 0; v < cb->count; ++v)
      if (cb->pValues[v]->IsMouseOver()) return int32_t(i);
  }
  return -1;
}

uint32_t ShowCheckBoxes(CheckBox* const* cbs, uint32_t n, uint32_t flag) {
  if (!cbs) return 0;
  // Null entries are harmless: the call returns a failure that is ignored here.
  for (uint32_t i = 0; i < n; ++i) ShowCheckBox(cbs[i], flag);
  return 0;
}

uint32_t ActivateCheckBoxes(CheckBox* const* cbs, uint32_t n) {
  if (!cbs) return 0;
  for (uint32_t i = 0; i < n; ++i) ActivateCheckBox(cbs[i]);
  return 0;
}

uint32_t DeactivateCheckBoxes(CheckBox* const* cbs, uint32_t n, int32_t except) {
  if (!cbs) return 0;
  for (uint32_t i = 0; i < n; ++i)
    if (int32_t(i) != except) DeactivateCheckBox(cbs[i]);
  return 0;
}

// A null check box counts as not busy.
bool IsCheckBoxBusy(const CheckBox* cb) { return cb && (cb->pLabel->m_bBusy || cb->Selected()->m_bBusy); }

uint32_t ReleaseCheckBox(CheckBox* cb) {
  if (!cb) return plat::kFail;
  // Hands the button back to the pointer. Clearing both requests keeps an old one from affecting a
  // later return to external control.
  auto release = [](Button* b) {
    b->m_bExternal = 0;
    b->m_LookRequest = 0;
    b->m_PrevLookRequest = 0;
  };
  release(cb->pLabel);
  for (uint32_t i = 0; i < cb->count; ++i) release(cb->pValues[i]);
  return 0;
}

uint32_t ReleaseCheckBoxes(CheckBox* const* cbs, uint32_t n) {
  if (!cbs) return 0;
  for (uint32_t i = 0; i < n; ++i) ReleaseCheckBox(cbs[i]);
  return 0;
}
