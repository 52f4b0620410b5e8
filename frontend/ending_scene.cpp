/*
 * Plays the ending of a campaign: a staff roll over a gallery of pictures, the ending script, the
 * final rank with its result card, a save panel, and then the request for the title scene.
 * FrameMove steps m_State once per frame, and in state 4 it hands over to the smaller machine of
 * the staff roll, which keeps its own m_RollState. Both machines share one set of fade fields, so
 * only one fade can run at a time. The roll entries borrow the scene's sprites, which must be
 * freed before the textures they show.
 */
#include "frontend/ending_scene.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "gamedata/game_data_access.h"
#include "engine/sprite.h"
#include "engine/text_texture.h"
#include "engine/texture_table.h"
#include "frontend/colour_tween.h"
#include "frontend/scene_creators.h"
#include "panels/save_load_panel.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "script/script_logs.h"
#include "script/script_vm.h"
#include "ui/system_menu.h"
#include "ui/ui_context.h"
#include "platform/result.h"

namespace {

using plat::kFail;
// Both colours are white and differ only in alpha, so a fade between them changes nothing but the
// opacity.
constexpr uint32_t kClear = 0x00FFFFFF, kWhite = 0xFFFFFFFF;
constexpr const char* kArchive = "data\\data.vlt";

constexpr const char* kPictures[EndingScene::kPictureCount] = {
    "bg\\sys200.png",        "bg\\bg000.png",         "ending\\end000.png",    "sys\\eev00.png",
    "sys\\eev01.png",        "sys\\eev02.png",        "sys\\eev03.png",        "sys\\eev04.png",
    "sys\\eev05.png",        "sys\\eev06.png",        "bg\\bg007.png",         "ending\\srbg201.png",
    "ending\\srbg202.png",   "ending\\srbg203.png",   "ending\\srbg204.png",   "ending\\srbg205.png",
    "ending\\srbg206.png",   "ending\\srbg212.png",   "ending\\srbg300.png",   "ending\\srbg301.png",
    "ending\\srbg302.png",   "ending\\srbg303.png",   "ending\\srbg304.png",   "ending\\srbg305.png",
    "ending\\srbg306.png",   "ending\\srbg307.png",   "ending\\srbg400.png",   "ending\\srbg401.png",
    "ending\\srbg402.png",   "ending\\srbg403.png",   "ending\\srbg404.png"};

struct Placement {
  float x, y, depth;
};
// Indexed by slot. The last five rows are the strips of the staff roll, which start below one
// another in steps of 512, from 600 to 600 + 4 * 512 = 2648.
constexpr Placement kPlacement[EndingScene::kSlotCount] = {
    {0, 0, 0.40f},      {0, 0, 0.40f},      {250, 128, 0.41f},  {369, 353, 0.42f},  {0, 0, 0.40f},
    {23, 150, 0.41f},   {23, 150, 0.41f},   {23, 150, 0.41f},   {23, 150, 0.41f},   {23, 150, 0.41f},
    {23, 150, 0.41f},   {23, 150, 0.41f},   {23, 150, 0.41f},   {23, 150, 0.41f},   {23, 150, 0.41f},
    {288, 600, 0.42f},  {288, 1112, 0.42f}, {288, 1624, 0.42f}, {288, 2136, 0.42f}, {288, 2648, 0.42f}};

// A slot is a place in kPlacement and m_pSprites, an entry is a picture in kPictures. Gallery
// slots are filled in the order of showing, so gallery picture 4, entry 11 + 4 = 15, can land in
// any of them.
constexpr uint32_t kRollBgSlot = 4, kFirstGallerySlot = 5, kFirstStripSlot = 15;
constexpr uint32_t kRollBgEntry = 10, kFirstGalleryEntry = 11, kFirstStripEntry = 26, kFirstRankEntry = 3;
constexpr uint32_t kStripCount = 5;
// The last strip starts at 2648, so after 3160 pixels it stands at -512, one strip spacing above
// the top of the screen.
constexpr uint32_t kRollPixels = 3160;  // in 100 s
constexpr uint32_t kDefaultGallery = 4;

const char* const kRankTitles[7] = {"新米艦長", "歴戦勇士", "鬼神提督", "熟練艦長",
                                    "名艦隊長", "勇猛提督", "伝説提督"};

}  // namespace

// Gives null when there is no memory for the scene.
SceneBase* CreateEndingScene(uint32_t id) { return new (std::nothrow) EndingScene(id); }
void DestroyEndingScene(SceneBase* scene) { delete scene; }

// c is the number of lost characters, s the number of enemy ships sunk. With 210 ships sunk, 3
// losses give rank 6, 8 losses rank 5 and 12 losses rank 2. The result indexes kRankTitles and
// also picks the rank picture.
uint32_t FinalRankFor(uint32_t c, uint32_t s) {
  if (c <= 10) {
    if (s < 80) return 0;
    if (s < 150) return 3;
    if (s < 200) return 4;
    return c <= 5 ? 6 : 5;
  }
  if (s < 100) return 0;
  return s < 200 ? 1 : 2;
}

const char* RankTitle(uint32_t rank) { return plat::SJ(kRankTitles[rank < 7 ? rank : 0]); }

// Works on two-byte characters. Returns how many digits were missing, even if the buffer was too
// small to add them; the value is negative when the text is longer than the width. For width 3, a
// text of two digits (4 bytes) moves up by 2 bytes, gets one zero in front and returns 1.
int32_t PadFullWidthDigits(char* text, uint32_t size, uint32_t width) {
  if (!text || size == 0) return int32_t(width);
  size_t bytes = strnlen(text, size - 1);
  text[bytes] = 0;
  uint32_t chars = uint32_t(bytes / 2);
  int32_t missing = int32_t(width) - int32_t(chars);
  // Only what fits: a short buffer keeps the text unpadded.
  if (missing > 0 && bytes + 2 * size_t(missing) < size) {
    // The ranges overlap, which needs memmove, and the extra byte takes the terminator along.
    std::memmove(text + 2 * missing, text, bytes + 1);
    for (int32_t i = 0; i < missing; ++i) {
      text[2 * i] = char(0x82);  // "０"
      text[2 * i + 1] = char(0x4F);
    }
  }
  return missing;
}

// ---- Pictures ----

uint32_t EndingScene::LoadTexture(uint32_t entry) {
  if (entry >= kPictureCount) return kFail;
  // A texture is loaded once and then kept; one that failed is tried again on the next call.
  if (!m_pTextures[entry]) m_pTextures[entry] = EntryTexture(kPictures[entry], kArchive);
  return m_pTextures[entry] ? 0 : kFail;
}

uint32_t EndingScene::MakeSprite(uint32_t slot, uint32_t entry) {
  if (slot >= kSlotCount || LoadTexture(entry) != 0) return kFail;
  // A slot that already has a sprite keeps it, whatever entry is asked for. New sprites start
  // hidden and fully transparent, so a caller has to show and colour them.
  if (!m_pSprites[slot]) {
    Sprite* s = CreateSpriteFromPng(m_pGraph, m_pTextures[entry], kArchive, kPictures[entry], 0);
    if (!s) return kFail;
    const Placement& p = kPlacement[slot];
    s->SetPosition(p.x, p.y, p.depth);
    s->SetColour(kClear);
    s->Show(0);
    m_pSprites[slot] = s;
  }
  return 0;
}

void EndingScene::FreePictures() {
  // The sprites go first because they use the textures. Each pointer is cleared, so a second call,
  // such as FinalCleanup after state 6, finds nothing left to free and the slots can be filled
  // again.
  for (Sprite*& s : m_pSprites) {
    delete s;
    s = nullptr;
  }
  for (RollEntry& e : m_Roll) e = RollEntry{};
  for (plat::Texture*& t : m_pTextures) {
    if (t) NQ_ReleaseTexture(t);
    t = nullptr;
  }
}

void EndingScene::Show(uint32_t slot, uint32_t show) {
  if (slot < kSlotCount && m_pSprites[slot]) m_pSprites[slot]->Show(show);
}

void EndingScene::Colour(uint32_t slot, uint32_t argb) {
  if (slot < kSlotCount && m_pSprites[slot]) m_pSprites[slot]->SetColour(argb);
}

uint32_t EndingScene::LoadEndingPictures() {
  // The gallery is drawn only once. State 0 calls this again after a failed load, and the retry
  // must keep the same pictures, since some of their sprites may exist already.
  if (m_GalleryCount == 0) {
    uint32_t seen[kGalleryPictures] = {};
    uint32_t count = 0;
    GetSeenPictures(seen, &count);
    // With no picture seen, or a count that can't be right, the gallery is the default picture
    // alone. The count is therefore at least 1, which the division below relies on.
    if (count == 0 || count > kGalleryPictures) {
      seen[0] = kDefaultGallery;
      count = 1;
    }
    // Shuffled before the cut to kGalleryMax, so that a different selection can appear when more
    // pictures have been seen than fit.
    ShuffleArray(seen, count);
    m_GalleryCount = count < kGalleryMax ? count : kGalleryMax;
    for (uint32_t i = 0; i < m_GalleryCount; ++i) m_Gallery[i] = seen[i] < kGalleryPictures ? seen[i] : kDefaultGallery;
  }
  // The pictures share 96 s evenly: ten get 9600 ms each, a single one stays for the whole time.
  m_PictureMs = 96000 / m_GalleryCount;

  if (LoadTexture(kRollBgEntry) != 0) return kFail;
  for (uint32_t i = 0; i < m_GalleryCount; ++i)
    if (LoadTexture(kFirstGalleryEntry + m_Gallery[i]) != 0) return kFail;
  for (uint32_t k = 0; k < kStripCount; ++k)
    if (LoadTexture(kFirstStripEntry + k) != 0) return kFail;

  // Roll entry 0 is the background, 1 to 10 are the gallery and 11 to 15 the strips. Roll and
  // RunStaffRoll depend on this layout.
  for (uint32_t e = 0; e < kRollCount; ++e) {
    uint32_t slot, entry;
    if (e == 0) {
      slot = kRollBgSlot;
      entry = kRollBgEntry;
    } else if (e <= kGalleryMax) {
      if (e > m_GalleryCount) {
        m_Roll[e] = RollEntry{};
        continue;
      }
      slot = kFirstGallerySlot + e - 1;
      entry = kFirstGalleryEntry + m_Gallery[e - 1];
    } else {
      slot = kFirstStripSlot + e - 11;
      entry = kFirstStripEntry + e - 11;
    }
    // On a retry a finished slot is passed over before its roll entry is reset, so the entry keeps
    // its sprite.
    if (m_pSprites[slot]) continue;
    m_Roll[e] = RollEntry{};
    if (MakeSprite(slot, entry) != 0) return kFail;
    m_Roll[e] = {1, m_pSprites[slot]};
  }
  return 0;
}

// ---- Fade ----

void EndingScene::StartColorFade(uint32_t ms, uint32_t from, uint32_t to) {
  // With a duration of 0 no fade runs, and the next step gives the target colour at once.
  m_bFading = ms != 0;
  m_FadeStart = plat::ClockMs();
  m_FadeDuration = ms;
  m_FadeFrom = from;
  m_FadeTo = to;
}

uint32_t EndingScene::StepColorFade(uint32_t* colour) {
  uint32_t elapsed = plat::ClockMs() - m_FadeStart;
  // The staff roll plays to its end; every other fade yields to a key.
  if (m_State != 4 && IsDecisionKey()) elapsed = m_FadeDuration;
  if (m_bFading && elapsed < m_FadeDuration) {
    if (colour) *colour = TweenColour(m_FadeFrom, m_FadeTo, elapsed, m_FadeDuration);
    return 1;
  }
  m_bFading = 0;
  m_FadeFrom = m_FadeTo;
  if (colour) *colour = m_FadeTo;
  return 0;
}

// ---- Staff roll ----

void EndingScene::Roll() {
  const uint32_t now = plat::ClockMs();
  const uint32_t t = now - m_RollStart;
  // The first 2 s show no gallery picture. With 9600 ms per picture, t = 12000 gives u = 10000, so
  // slot 1 and phase 400.
  if (t >= 2000 && m_PictureMs) {
    const uint32_t u = t - 2000, phase = u % m_PictureMs, slot = u / m_PictureMs;
    RollEntry* e = m_CurrentPicture < kGalleryMax ? &m_Roll[m_CurrentPicture + 1] : nullptr;
    if (e && e->present && e->sprite) {
      uint32_t c = kWhite;
      e->sprite->Show(1);
      // Each picture fades in during its first second, fades out in the last but one and stays
      // clear in the last. At 9600 ms the fade-out begins after 7600 and the clear part after
      // 8600.
      if (phase < 1000) {
        if (!m_bFading) {
          StartColorFade(1000, kClear, kWhite);
          c = kClear;
        } else {
          StepColorFade(&c);
        }
      } else if (phase > m_PictureMs - 1000) {
        c = kClear;
        m_bFading = 0;
      } else if (phase > m_PictureMs - 2000) {
        if (!m_bFading) {
          StartColorFade(1000, kWhite, kClear);
          c = kWhite;
        } else {
          StepColorFade(&c);
        }
      } else {
        // A fade starts a little late, with the first frame of its phase, and may still be running
        // when the phase ends. It is cancelled here and in the clear part; otherwise the next
        // phase would go on with the old fade instead of starting its own.
        m_bFading = 0;
      }
      e->sprite->SetColour(c);
      // The clock has moved on to the next picture: the old one is hidden and retired. The fade-in
      // begun above in this frame carries on with the new picture in the next. After the last
      // picture the index stays, and its cleared present flag keeps this block from running again.
      if (slot != m_CurrentPicture) {
        e->sprite->Show(0);
        e->present = 0;
        if (slot < m_GalleryCount) m_CurrentPicture = slot;
      }
    }
  }
  // The strips climb 3160 pixels in 100 s.
  const int32_t offset = -int32_t(uint64_t(t) * kRollPixels / 100000);
  for (uint32_t k = 0; k < kStripCount; ++k) {
    Sprite* s = m_Roll[11 + k].sprite;
    if (!s) continue;
    const float y = kPlacement[kFirstStripSlot + k].y + float(offset);
    s->SetPosition(kPlacement[kFirstStripSlot + k].x, y, 0.42f);
    s->Show(y >= -512 && y <= 600 ? 1 : 0);
  }
  // The comparison is strict, so the roll ends once the offset is -3161, at about 100032 ms.
  if (offset + int32_t(kRollPixels) < 0) m_RollState = 3;
}

uint32_t EndingScene::RunStaffRoll() {
  Sprite* bg = m_Roll[0].sprite;
  uint32_t c = 0;
  switch (m_RollState) {
    case 0:
      if (bg) bg->Show(1);
      for (uint32_t k = 0; k < kStripCount; ++k)
        if (m_Roll[11 + k].sprite) m_Roll[11 + k].sprite->SetColour(kWhite);
      StartColorFade(1000, kClear, kWhite);
      m_RollStart = plat::ClockMs();
      m_RollState = 1;
      break;
    case 1:
      if (!StepColorFade(&c)) {
        // The start time is taken again when the background is fully visible, so its fade-in
        // doesn't count towards the roll.
        m_RollStart = plat::ClockMs();
        m_RollState = 2;
      }
      if (bg) bg->SetColour(c);
      break;
    case 2:
      Roll();
      break;
    case 3:
      // Everything but the background is hidden at once; the background then fades out alone.
      for (uint32_t e = 1; e < kRollCount; ++e)
        if (m_Roll[e].sprite) m_Roll[e].sprite->Show(0);
      StartColorFade(1000, kWhite, kClear);
      m_RollState = 4;
      break;
    default: {
      uint32_t running = StepColorFade(&c);
      if (bg) bg->SetColour(c);
      if (!running) {
        // Put back to 0 so that another call would start a new roll. The 0 returned here is what
        // moves the scene on from state 4.
        m_RollState = 0;
        if (bg) bg->Show(0);
        return 0;
      }
      break;
    }
  }
  return 1;
}

// ---- Rank and result card ----

uint32_t EndingScene::DecideFinalRank() {
  GameData* g = CampaignData();
  // The rank is set before any picture is made, because the result card and the save panel need it
  // even if a picture fails. Missing campaign data counts as no ships sunk. The rank pictures are
  // entries 3 to 9, one for each of the seven ranks.
  m_Rank = FinalRankFor(GetLostCharaCount(), g ? g->enemyShipsSunk : 0);
  if (MakeSprite(0, 0) != 0 || MakeSprite(1, 1) != 0 || MakeSprite(2, 2) != 0 ||
      MakeSprite(3, kFirstRankEntry + m_Rank) != 0)
    return kFail;
  return 0;
}

void EndingScene::DrawResultCard() {
  GameData* g = CampaignData();
  char buf[64];
  constexpr float z = 0.42f;
  if (CharaWork* me = GetCharaWork(0, 1)) {
    // The name field may be filled to its last byte without a terminator; the extra zero byte ends
    // the copy.
    char name[sizeof me->name + 1] = {};
    std::memcpy(name, me->name, sizeof me->name);
    SetTextColour(1, kWhite);
    QueueText(1, name, CentredTextX(293, 24, uint32_t(std::strlen(name))), 148, z);
  }
  // Draws a number in full-width digits with leading zeros, so 12 at width 3 reads 012. A number
  // that can't be converted is left out.
  auto number = [&](uint32_t value, uint32_t width, float x, float y) {
    if (NumberToFullWidth(value, buf, sizeof buf) < 0) return;
    PadFullWidthDigits(buf, sizeof buf, width);
    QueueText(1, buf, x, y, z);
  };
  if (g) {
    number(g->trades, 3, 326, 200);
    // Debts are shown as 0, since a negative value cast to unsigned would become a huge number.
    number(g->funds > 0 ? uint32_t(g->funds) : 0, 5, 410, 200);
  }
  const char* epithet = GetEpithetText();
  if (!epithet) epithet = "";
  QueueText(1, epithet, CentredTextX(320, 18, uint32_t(std::strlen(epithet))), 248, z);
  if (g) {
    number(g->enemyShipsSunk, 3, 326, 296);
    number(GetLostCharaCount(), 2, 495, 296);
  }
  const char* title = RankTitle(m_Rank);
  std::snprintf(buf, sizeof buf, "%s", title);
  QueueText(1, buf, CentredTextX(365, 8, uint32_t(std::strlen(buf))), 444, z);
}

// ---- Scene slots ----

void EndingScene::FreePanel() {
  DestroySaveLoadPanel(m_pPanel);
  m_pPanel = nullptr;
}

uint32_t EndingScene::FinalCleanup() {
  FreePanel();
  FreePictures();
  return SceneBase::FinalCleanup();
}

uint32_t EndingScene::InitDeviceObjects(plat::Device* device) {
  // The device methods all go through the sprites, then the panel, then the base class, and stop
  // at the first failure, which they return.
  for (Sprite* s : m_pSprites)
    if (s) {
      uint32_t hr = s->InitDeviceObjects();
      if (plat::Failed(hr)) return hr;
    }
  if (m_pPanel) {
    uint32_t hr = m_pPanel->InitDeviceObjects(device);
    if (plat::Failed(hr)) return hr;
  }
  return SceneBase::InitDeviceObjects(device);
}

uint32_t EndingScene::DeleteDeviceObjects() {
  for (Sprite* s : m_pSprites)
    if (s) {
      uint32_t hr = s->DeleteDeviceObjects();
      if (plat::Failed(hr)) return hr;
    }
  if (m_pPanel) {
    uint32_t hr = m_pPanel->DeleteDeviceObjects();
    if (plat::Failed(hr)) return hr;
  }
  return SceneBase::DeleteDeviceObjects();
}

uint32_t EndingScene::RestoreDeviceObjects() {
  for (Sprite* s : m_pSprites)
    if (s) {
      uint32_t hr = s->RestoreDeviceObjects();
      if (plat::Failed(hr)) return hr;
    }
  if (m_pPanel) {
    uint32_t hr = m_pPanel->RestoreDeviceObjects();
    if (plat::Failed(hr)) return hr;
  }
  return SceneBase::RestoreDeviceObjects();
}

uint32_t EndingScene::InvalidateDeviceObjects() {
  for (Sprite* s : m_pSprites)
    if (s) {
      uint32_t hr = s->InvalidateDeviceObjects();
      if (plat::Failed(hr)) return hr;
    }
  if (m_pPanel) {
    uint32_t hr = m_pPanel->InvalidateDeviceObjects();
    if (plat::Failed(hr)) return hr;
  }
  return SceneBase::InvalidateDeviceObjects();
}

uint32_t EndingScene::FrameMove() {
  // While the system menu is open no state is stepped and neither the sprites nor the panel are
  // moved; only the base class runs.
  if (m_pSystemMenu && m_pSystemMenu->IsOpen()) return SceneBase::FrameMove();
  uint32_t c = 0;
  switch (m_State) {
    case 0:
      // If a picture can't be loaded the state stays, and loading is tried again next frame.
      if (LoadEndingPictures() == 0) m_State = 1;
      break;
    case 1:
      // If the menu doesn't accept being blocked, the request is repeated next frame, and the
      // cursor stays visible until then.
      if (!m_pSystemMenu || m_pSystemMenu->Allow(0)) {
        UiShowCursor(false);
        m_State = 2;
      }
      break;
    case 2:
      Sound().PlayBGM(4, 0);
      m_State = 3;
      break;
    case 3:
    case 12:
    case 22:
      // Each of these waits for the music before going on, so the staff roll starts only when its
      // music has.
      if (Sound().IsBGMStarted()) ++m_State;
      break;
    case 4:
      if (!RunStaffRoll()) m_State = 5;
      break;
    case 6:
      // The roll's pictures are released before the script and the rank display, which makes its
      // own sprites later.
      FreePictures();
      if (m_pSystemMenu) m_pSystemMenu->Allow(1);
      UiShowCursor(true);
      m_State = 7;
      break;
    case 7:
      // Both variables are set before the script is requested, so that they are ready when it
      // runs.
      SetScriptVar(29, GetLostCharaCount());
      SetScriptVar(30, PickPartnerCandidate());
      m_State = 8;
      break;
    case 8:
      RequestScript("Ending.bin");
      m_State = 9;
      break;
    case 9:
      if (!IsScriptRequested()) m_State = 10;
      break;
    case 10:
      // Without its pictures the rank display still runs its course.
      DecideFinalRank();
      m_State = 11;
      break;
    case 11:
    case 21:
      Sound().PlayBGM(3, 1);
      ++m_State;
      break;
    case 13:
      Show(0, 1);
      Show(2, 1);
      StartColorFade(1000, kClear, kWhite);
      m_State = 14;
      break;
    case 14: {
      uint32_t running = StepColorFade(&c);
      Colour(0, c);
      Colour(2, c);
      if (!running) {
        Show(3, 1);
        Colour(3, kWhite);
        // No fade is running now, so the field serves as the start of the card's display time.
        // State 15 ignores decision keys for the first 2 s, including one that has just cut the
        // fade short.
        m_FadeStart = plat::ClockMs();
        m_State = 15;
      }
      break;
    }
    case 15:
      // The texts are queued anew in each frame for as long as the card is shown.
      DrawResultCard();
      if (IsDecisionKey() && plat::ClockMs() - m_FadeStart >= 2000) m_State = 16;
      break;
    case 16:
      StartColorFade(1000, kWhite, kClear);
      Show(2, 0);
      Show(3, 0);
      m_State = 17;
      break;
    case 17: {
      uint32_t running = StepColorFade(&c);
      Colour(0, c);
      if (!running) {
        Show(0, 0);
        SetClearedFlag();
        m_State = 18;
      }
      break;
    }
    case 20:
      // A panel that cannot be made is asked for again next frame.
      m_pPanel = CreateSaveLoadPanel(m_pGraph, kPanelSave);
      if (m_pPanel) m_State = 21;
      break;
    case 25:
      if (m_pPanel) {
        // The rank is handed over before the panel is opened.
        m_pPanel->SetCompletedResult(int32_t(m_Rank));
        m_pPanel->Open();
      }
      m_State = 26;
      break;
    case 26:
      if (!m_pPanel || !m_pPanel->IsOpen()) {
        FreePanel();
        m_State = 27;
      }
      break;
    case 23:
      Colour(1, kClear);
      Show(1, 1);
      StartColorFade(1000, kClear, kWhite);
      m_State = 24;
      break;
    case 24:
    case 28: {
      uint32_t running = StepColorFade(&c);
      Colour(1, c);
      if (!running) {
        // State 24 has faded the backdrop in and leads to the panel, while 28 has faded it out and
        // so hides it as well.
        if (m_State == 28) Show(1, 0);
        ++m_State;
      }
      break;
    }
    case 27:
      StartColorFade(1000, kWhite, kClear);
      m_State = 28;
      break;
    case 29:
      Sound().StopBGM();
      m_State = 30;
      break;
    case 30:
      if (Sound().IsBGMStopped()) m_State = 31;
      break;
    case 5:
    case 18:
    case 19:
      ++m_State;
      break;
    default:
      // State 31 ends here and isn't left again, so the request is repeated each frame until the
      // scene is replaced.
      RequestScene(kSceneTitle);
      break;
  }
  // The sprites are moved after the state step, so they already have this frame's colours and
  // positions. A result other than 0 ends the frame early and goes to the caller.
  for (Sprite* s : m_pSprites) {
    if (!s) continue;
    uint32_t hr = s->FrameMove();
    if (hr != 0) return hr;
  }
  if (m_pPanel) {
    uint32_t hr = m_pPanel->FrameMove();
    if (hr != 0) return hr;
  }
  return SceneBase::FrameMove();
}

uint32_t EndingScene::Render() {
  for (Sprite* s : m_pSprites)
    if (s) s->Render();
  if (m_pPanel) m_pPanel->Render();
  return SceneBase::Render();
}
