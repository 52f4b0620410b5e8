// The player's commands: the command menu's state machine, camera
// scrolling and selection by resting the mouse, and the unit keys.
#include <cstdio>
#include <cstdlib>

#include "battle/battle_core.h"
#include "gamedata/game_data_access.h"

namespace battle {

namespace {

constexpr uint8_t kKeyF1 = 0x3B, kKeyF2 = 0x3C, kKeyF3 = 0x3D, kKeyF4 = 0x3E, kKeyF5 = 0x3F;
constexpr uint8_t kKeyEnter = 0x1C, kKeyPadEnter = 0x9C, kKeyPadPlus = 0x4E;
constexpr uint8_t kKeyLeft = 0xCB, kKeyRight = 0xCD;
constexpr uint8_t kUnitKeys[12] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0xB5, 0x37, 0x4A};
constexpr int32_t kCameraLimit = 85000;

enum : int32_t {
  kCommandIdle = 0, kCommandMenu = 1, kCommandMove = 2, kCommandClose = 3, kCommandIntercept = 4,
  kCommandArms = 5, kCommandOrganize = 6,
};

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// A field position in 1/10000 units, as a cast would give it, without the
// undefined cases that bad data could make.
int32_t CameraUnits(float v) {
  // Worked out in double, so the limits below compare exactly. NaN is the one value unequal to
  // itself and becomes 0.
  const double d = double(v) * 10000.0;
  if (!(d == d)) return 0;
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return -2147483647 - 1;
  return int32_t(d);
}

// Count step of a held "more" or "less" button by frames held.
int32_t HoldStep(uint32_t h) {
  // A press counts once at frame 1, then rests through frame 30. From 31 to 120 it counts 1 a
  // frame, up to 140 it counts 4, and after that 8.
  if (h == 1 || (h >= 31 && h <= 120)) return 1;
  if (h >= 121 && h <= 140) return 4;
  if (h >= 141) return 8;
  return 0;
}

}  // namespace

// Buttons 0 to 2 are move, arms and organize. For a unit that is not the player's only organize is
// shown, without check boxes.
void BattleCore::ShowCommandMenu(uint32_t flag) {
  if (!flag) {
    m_Host.ShowCommandButtons(0, 3, 0);
    m_Host.ShowCommandCheckBoxes(0, 0, 0);
    return;
  }
  if (m_bCommandOwn) {
    const UnitWork* c = GetSelectUnitWorkAddress(m_nCommandSlot);
    m_Host.ShowCommandButtons(0, 3, 1);
    // The two boxes count opposite ways: value 1 means close formation, but value 0 means
    // auto-intercept is on.
    m_Host.ShowCommandCheckBoxes(1, c->m_bClose ? 1 : 0, c->m_bAutoIntercept ? 0 : 1);
  } else {
    m_Host.ShowCommandButtons(0, 2, 0);
    m_Host.ShowCommandButtons(2, 1, 1);
    m_Host.ShowCommandCheckBoxes(0, 0, 0);
  }
}

// Buttons 3 to 6: launch, cancel, more and less.
void BattleCore::ShowArmsCountButtons(uint32_t flag) { m_Host.ShowCommandButtons(3, 4, flag ? 1 : 0); }

// ResetBattleCommand(0) clears m_bFollow, so the commanded unit is selected and followed again
// after it.
void BattleCore::EndCommand() {
  ResetBattleCommand(0);
  m_nSelected = m_nCommandSlot;
  m_bFollow = 1;
  SetBattleCursor(0);
}

// Leaves target picking and goes back to the menu. Scrolling may have moved the selection
// meanwhile, so it returns to the commanding unit and the mouse is locked again.
void BattleCore::ReturnToMenu() {
  m_Host.SetMousePos(400, 300);
  SetBattleCursor(1);
  m_Host.ActivateCommandButtons();
  ShowCommandMenu(1);
  ShowArmsCountButtons(0);
  m_nCommand = kCommandMenu;
  m_nSelected = m_nCommandSlot;
  m_bFollow = 1;
  m_bMouseLock = 1;
  m_nNameSlide = -1;
}

// Slots 6 to 11, the enemy fleets, qualify by number alone. The facility (12) and the picked salvo
// (13) must be active and on the enemy side, so a neutral facility is refused.
uint32_t BattleCore::IsArmsTarget(int32_t slot) {
  if (slot >= 6 && slot <= 11) return 1;
  if (slot == 12 || slot == 13) {
    const UnitWork* u = GetSelectUnitWorkAddress(slot);
    return u->m_bActive && u->m_nSide == kSideEnemy ? 1 : 0;
  }
  return 0;
}

// One step of the command per frame. m_nCommand holds the state and m_nCommandStep the stage
// within arms and organize; m_nCommandSlot is the unit giving the command, while m_nSelected may
// move on to its target.
void BattleCore::BattleCommandInput() {
  UnitWork* c = GetSelectUnitWorkAddress(m_nCommandSlot);
  // A unit that has left the field cannot finish its command.
  if (m_nCommand != kCommandIdle && !c->m_bActive) {
    ResetBattleCommand(0);
    return;
  }
  const bool enter = m_Host.KeyPressed(kKeyEnter) || m_Host.KeyPressed(kKeyPadEnter);
  switch (m_nCommand) {
    case kCommandIdle: {
      // A command starts only from a followed selection, not while the camera is scrolling free.
      if (!m_bFollow || m_nSelected < 0 || m_nSelected > 13) break;
      if (m_Host.MouseButtonPressed(0) || enter) {
        m_Host.SetMousePos(400, 300);
        SetBattleCursor(1);
        m_nCommand = kCommandMenu;
        m_nCommandStep = 0;
        m_bMouseLock = 1;
        m_nCommandSlot = m_nSelected;
        m_bCommandOwn = m_nSelected < 6 ? 1 : 0;
        break;
      }
      const bool own = m_nSelected < 6;
      // F3 works for either side's units; the keys after it change or order the unit and need an
      // own one.
      if (m_Host.KeyPressed(kKeyF3)) {
        m_nCommandSlot = m_nSelected;
        m_nCommand = kCommandOrganize;
        m_nCommandStep = 0;
        m_bMouseLock = 1;
        SetBattleCursor(1);
      } else if (!own) {
      } else if (m_Host.KeyPressed(kKeyF1)) {
        UnitWork* u = GetSelectUnitWorkAddress(m_nSelected);
        u->m_bClose = u->m_bClose ? 0 : 1;
      } else if (m_Host.KeyPressed(kKeyF2)) {
        UnitWork* u = GetSelectUnitWorkAddress(m_nSelected);
        u->m_bAutoIntercept = u->m_bAutoIntercept ? 0 : 1;
      } else if (m_Host.KeyPressed(kKeyF4)) {
        m_nCommandSlot = m_nSelected;
        m_nCommand = kCommandMove;
        m_bMouseLock = 0;
      } else if (m_Host.KeyPressed(kKeyF5)) {
        m_nCommandSlot = m_nSelected;
        m_nCommand = kCommandArms;
        m_nCommandStep = 0;
        m_bMouseLock = 0;
      }
      break;
    }
    case kCommandMenu: {
      m_Host.HideCommandLine();
      // The selection goes when its unit leaves (the names' step clears it):
      // the menu goes with it.
      if (m_nSelected < 0 || m_nSelected > 13) {
        ResetBattleCommand(0);
        break;
      }
      m_nCommandSlot = m_nSelected;
      m_bCommandOwn = m_nCommandSlot < 6 ? 1 : 0;
      ShowCommandMenu(1);
      if (m_Host.MouseButtonPressed(1) || enter) {
        EndCommand();
        break;
      }
      const int32_t box = m_Host.HoverCommandCheckBoxes();
      // Both are polled each frame, but a clicked button wins over a clicked box.
      const int32_t b = m_Host.ClickedCommandButton();
      if (b == -1) {
        if (box == 0 || box == 1) {
          m_Host.PlaySE(1, 0);
          m_nCommand = box == 0 ? kCommandClose : kCommandIntercept;
        }
        break;
      }
      m_Host.DeactivateCommandButtons(b);
      if (b == 0) {
        m_nCommand = kCommandMove;
        m_bMouseLock = 0;
        ShowCommandMenu(0);
      } else if (b == 1) {
        m_nCommand = kCommandArms;
        m_nCommandStep = 0;
        m_bMouseLock = 0;
        ShowCommandMenu(0);
      } else if (b == 2) {
        ShowCommandMenu(0);
        m_nCommand = kCommandOrganize;
        m_nCommandStep = 0;
      }
      break;
    }
    case kCommandMove: {
      // Starts the name's slide, which QueueUnitNames counts up to 10; -1 means it is not running.
      if (m_nNameSlide == -1) m_nNameSlide = 0;
      SetBattleCursor(0);
      if (m_Host.MouseButtonPressed(0)) {
        bool done = false;
        // With no unit followed, the order goes to the point at the camera's centre. Camera values
        // are 1/10000 of a field unit, so 25000 means 2.5.
        if (!m_bFollow) {
          const float px = float(m_nCameraX) / 10000.0f, py = float(m_nCameraZ) / 10000.0f;
          const int8_t s = GetHexSector(px, py, 1);
          // Outside the field or in a sector without a link the sector is -1: the click gives no
          // order and the command stays open.
          if (s >= 0) {
            c->m_pFollow = nullptr;
            c->m_fDestX = px;
            c->m_fDestY = py;
            c->m_nMoveMode = 1;
            SetUnitHeading(c, px, py);
            // Sector 0 is the hex itself, an ordinary move. With 1 to 6 the unit leaves the battle
            // on reaching that sector.
            c->m_nRetreatSector = s >= 1 ? s : 0;
            done = true;
          }
        } else {
          UnitWork* u = GetSelectUnitWorkAddress(m_nSelected);
          // Picking the commanding unit itself makes it stop.
          if (u == c) {
            c->m_pFollow = nullptr;
            c->m_nMoveMode = 0;
          } else {
            // Any other unit is followed. If it is an own fleet, FindEngagement turns their
            // meeting into a join.
            Follow(c, u);
            SetUnitHeading(c, u->m_fX, u->m_fY);
          }
          done = true;
        }
        m_Host.SetMousePos(400, 300);
        if (done) EndCommand();
      } else if (m_Host.MouseButtonPressed(1)) {
        ReturnToMenu();
      }
      break;
    }
    case kCommandClose:
      // The toggle happens on the frame after the click, and then the menu state takes over again.
      c->m_bClose = c->m_bClose ? 0 : 1;
      ShowCommandMenu(1);
      m_Host.LightCommandCheckBox(0);
      m_nCommand = kCommandMenu;
      break;
    case kCommandIntercept:
      c->m_bAutoIntercept = c->m_bAutoIntercept ? 0 : 1;
      ShowCommandMenu(1);
      m_Host.LightCommandCheckBox(1);
      m_nCommand = kCommandMenu;
      break;
    case kCommandArms:
      switch (m_nCommandStep) {
        case 0:
          if (m_nNameSlide == -1) m_nNameSlide = 0;
          SetBattleCursor(0);
          if (m_Host.MouseButtonPressed(0) && m_bFollow && IsArmsTarget(m_nSelected)) {
            m_Host.SetMousePos(400, 350);
            SetBattleCursor(1);
            m_Host.UnitPanelSetMousePick(0);
            m_nCommandStep = 1;
            m_bMouseLock = 1;
            m_bKeysEnabled = 0;
          }
          if (m_Host.MouseButtonPressed(1)) ReturnToMenu();
          break;
        case 1:
          ShowCommandMenu(0);
          ShowArmsCountButtons(1);
          m_nArmsCount = 0;
          m_nCommandStep = 2;
          // The ceiling for the count: the arms of the unit's living ships together.
          m_nArmsAvailable = int32_t(GetUnitValue(c, 2));
          break;
        case 2: {
          const int32_t b = m_Host.ClickedCommandButton();
          if (b == -1) {
            for (uint32_t button = 5; button <= 6; ++button) {
              const uint32_t h = m_Host.CommandButtonHoldCount(button);
              const int32_t step = HoldStep(h);
              if (step == 0) continue;
              // The sound repeats on every fifth frame held while the count is stepping, not on
              // each step.
              if (h % 5 == 0) m_Host.PlaySE(1, 0);
              if (button == 5) m_nArmsCount = m_nArmsCount + step > m_nArmsAvailable ? m_nArmsAvailable : m_nArmsCount + step;
              else m_nArmsCount = m_nArmsCount - step < 0 ? 0 : m_nArmsCount - step;
            }
          }
          if (b == 3) {
            // Launching nothing withdraws a pending launch; a launch count of -1 means none is
            // running.
            if (m_nArmsCount == 0) {
              c->m_pArmsTarget = nullptr;
              c->m_nLaunchCount = -1;
              EndCommand();
            } else {
              // Splits the salvo among the ships and starts the countdown that LaunchArms runs.
              DistributeArms(c, m_nArmsCount, m_nArmsAvailable);
              c->m_pArmsTarget = GetSelectUnitWorkAddress(m_nSelected);
              m_nCommandStep = 3;
              m_nShotFrame = 0;
              ShowCommandMenu(0);
              ShowArmsCountButtons(0);
            }
          } else if (b == 4 || m_Host.MouseButtonPressed(1)) {
            EndCommand();
          }
          break;
        }
        default:
          if (!m_Host.GetSetting(2)) {
            EndCommand();
          } else if (m_nShotFrame == 0) {
            bool occurs[3] = {};
            for (const ShipData* ship : c->m_pShip) {
              if (!IsShipAlive(ship)) continue;
              const uint32_t row = ship->stats.classIndex;
              if (row >= 3 && row <= 5) occurs[row - 3] = true;
            }
            // Picks one of three clips from the class rows 3 to 5 present among the living ships.
            // The start is random and moves to the next row present: from 2 with only row 3
            // present it goes to 0 and plays mv303. With none present the first draw stands.
            const int32_t first = int32_t(uint32_t(Rand()) % 3);
            int32_t i = first;
            for (int tries = 0; tries < 2 && !occurs[i]; ++tries) i = (i + 1) % 3;
            if (!occurs[i]) i = first;
            char name[8];
            std::snprintf(name, sizeof name, "mv%d", 303 + i);
            m_Host.PlayClip(name, 248, 200);
            m_nShotFrame = 1;
          } else if (!m_Host.PollMovie()) {
            EndCommand();
          }
          break;
      }
      break;
    case kCommandOrganize: {
      if (m_nCommandStep == 0) {
        // A salvo has no organisation to show: the command ends at once.
        if (m_nCommandSlot > 12 || m_nCommandSlot < 0) {
          EndCommand();
          break;
        }
        if (m_nCommandSlot < 12) m_Host.OrganizeShowUnit(c->m_pUnit, m_nCommandSlot < 6 ? 1 : 0);
        else m_Host.OrganizeShowFacility(c->m_pFacility);
        m_Host.OrganizeSetActive(1);
        m_nCommandStep = 1;
      }
      // Set again on each frame of the view, so movement, contacts and the clock stand still.
      m_bHold = 1;
      m_Host.OrganizeFrameMove();
      if (m_Host.OrganizeIsRunning()) break;
      // Only an own fleet's changes are taken over. The new lists are built in full before being
      // written back, because an allotment must follow its ship to a new slot and the old order is
      // needed to find it. A ship that was not in the fleet before starts with 0.
      if (m_nCommandSlot < 6 && m_Host.OrganizeChanged() && c->m_pUnit) {
        ShipData* ships[6];
        uint16_t allot[6];
        for (int k = 0; k < 6; ++k) {
          const uint8_t index = c->m_pUnit->ships[k];
          ships[k] = index == kNone ? nullptr : GetShipData(index, 1);
          allot[k] = 0;
          for (int j = 0; j < 6; ++j)
            if (ships[k] && c->m_pShip[j] == ships[k]) allot[k] = c->m_nAllot[j];
        }
        for (int k = 0; k < 6; ++k) {
          c->m_pShip[k] = ships[k];
          c->m_nAllot[k] = allot[k];
        }
      }
      m_bHold = 0;
      m_Host.OrganizeSetActive(0);
      EndCommand();
      break;
    }
    default:
      ResetBattleCommand(0);
      break;
  }
}

void BattleCore::ScrollBattleView() {
  if (!m_bMouseLock && !m_bHold) {
    int32_t dx = 0, dy = 0;
    m_Host.GetMouseMove(&dx, &dy);
    if (dx == 0 && dy == 0) {
      m_nScrollFrames = 0;
      m_nIdleFrames = int8_t(m_nIdleFrames + 1);
      // After five still frames without a selection the nearest unit is picked, salvos included
      // while an arms target is wanted. The counter is then held at 32, so it passes 5 once per
      // rest.
      if (m_nSelected == -1 && m_nIdleFrames == 5) PickNearestUnit(m_nCommand == kCommandArms ? 1 : 0);
      if (m_nIdleFrames > 31) m_nIdleFrames = 32;
    } else {
      m_nIdleFrames = 0;
      // Held at its top on a long drag: a wrap to negative would let a
      // selection stay put while the mouse moves.
      if (m_nScrollFrames < 127) m_nScrollFrames = int8_t(m_nScrollFrames + 1);
      // A quick jerk of more than 20 counts as a long drag and breaks the selection at once; a
      // slow drag needs more than five frames.
      if (std::abs(dx) > 20 || std::abs(dy) > 20) m_nScrollFrames = 10;
      if (m_nSelected == -1 || m_nScrollFrames > 5) {
        // Both terms are limited before they are added: at most 85000 + 200 * 10000 = 2085000, far
        // inside the integer's range.
        m_nCameraX = Clamp(m_nCameraX, -kCameraLimit, kCameraLimit) + 200 * Clamp(dx, -10000, 10000);
        m_nCameraZ = Clamp(m_nCameraZ, -kCameraLimit, kCameraLimit) - 200 * Clamp(dy, -10000, 10000);
        m_nSelected = -1;
        m_bFollow = 0;
      }
    }
  }
  // Applied on every call, so the camera is also held to 8.5 field units when something else moved
  // it.
  m_nCameraX = Clamp(m_nCameraX, -kCameraLimit, kCameraLimit);
  m_nCameraZ = Clamp(m_nCameraZ, -kCameraLimit, kCameraLimit);
}

void BattleCore::PickNearestUnit(uint32_t withSalvos) {
  const float x = float(m_nCameraX) / 10000.0f, y = float(m_nCameraZ) / 10000.0f;
  // A unit must stand within 0.4 of the camera's centre (0.16 squared). On equal distances the
  // earlier one stays: own, enemy, facility, then salvos.
  float best = 9999.9f;
  int32_t found = -1, salvo = 0;
  auto consider = [&](const UnitWork& u, int32_t slot, int32_t arms) {
    if (!u.m_bActive) return;
    const float d2 = (u.m_fX - x) * (u.m_fX - x) + (u.m_fY - y) * (u.m_fY - y);
    if (d2 < 0.16f && d2 < best) {
      best = d2;
      found = slot;
      salvo = arms;
    }
  };
  for (int s = 0; s < 6; ++s) consider(m_OwnUnits[s], s, 0);
  for (int s = 0; s < 6; ++s) consider(m_EnemyUnits[s], 6 + s, 0);
  consider(m_FacilityUnit, 12, 0);
  if (withSalvos)
    for (int a = 0; a < 12; ++a) consider(m_ArmsWorks[a], 13, a);
  if (found == -1) return;
  // Slot 13 stands for whichever salvo m_nSelectedArms names, so it is set together with the
  // selection.
  if (found == 13) m_nSelectedArms = salvo;
  m_nSelected = found;
  m_bFollow = 1;
  m_nFollowFrames = 0;
}

void BattleCore::SelectUnit(int32_t slot) {
  const UnitWork* u = GetSelectUnitWorkAddress(slot);
  m_nCameraX = CameraUnits(u->m_fX);
  m_nCameraZ = CameraUnits(u->m_fY);
  m_nSelected = slot;
  m_bFollow = 1;
  m_nFollowFrames = 0;
}

void BattleCore::HandleUnitKeys() {
  if (m_bHold || !m_bKeysEnabled) return;
  // The unit panel is asked first, then the direct keys, then the arrows; the first that names an
  // active unit ends the call.
  const int32_t k = m_Host.UnitPanelPollSelection();
  if (k >= 0 && k <= 12 && GetSelectUnitWorkAddress(k)->m_bActive) {
    SelectUnit(k);
    return;
  }
  for (int32_t s = 0; s < 12; ++s) {
    if (GetSelectUnitWorkAddress(s)->m_bActive && m_Host.KeyPressed(kUnitKeys[s])) {
      SelectUnit(s);
      return;
    }
  }
  if (m_Host.KeyPressed(kKeyPadPlus) && m_FacilityUnit.m_bActive) {
    SelectUnit(12);
    return;
  }
  const bool right = m_Host.KeyPressed(kKeyRight) != 0;
  if (!right && !m_Host.KeyPressed(kKeyLeft)) return;
  const int32_t dir = right ? 1 : -1;
  // Without a usable selection, right starts at slot 0 and left at 12; otherwise the search starts
  // at the neighbour.
  int32_t s = (!m_bFollow || m_nSelected == 13 || m_nSelected < 0) ? (right ? 0 : 12) : m_nSelected + dir;
  for (int n = 0; n < 13; ++n, s += dir) {
    // Wraps both ways, -1 becoming 12 and 13 becoming 0. Thirteen tries visit each slot once, so a
    // lone active unit finds itself again.
    s = (s % 13 + 13) % 13;
    if (GetSelectUnitWorkAddress(s)->m_bActive) {
      SelectUnit(s);
      return;
    }
  }
}

}  // namespace battle
