/*
 * Shows the speaker's portrait and name with optional picture noise over them. LoadFace picks a
 * picture by table row or by name and builds the portrait sprite, ShowFace and SetFaceNoise decide
 * what is visible, and FrameMove positions the portrait, queues the name and animates the noise.
 * The noise sprites are built on the first FrameMove, so code that touches them has to allow for
 * null. The scan line and the strips borrow the portrait's texture, which ties the order in which
 * sprites and textures are let go. After a successful LoadFace, another is refused until FrameMove
 * has run.
 */
#include "script/face_window.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/save_files.h"
#include "engine/scene_sound.h"
#include "gamedata/game_data_access.h"
#include "engine/nq_diag.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/sjis.h"
#include "ui/ui_context.h"
#include "platform/result.h"

namespace {
using plat::kFail;
constexpr const char* kArchive = "data\\data.vlt";
constexpr const char* kFaceFolder = "face\\";
// LoadFace compares the picture name with this string, so it marks the player's row and is not a
// file name.
constexpr const char* kPlayerRow = "NULL";
constexpr float kTex = 128.0f;  // face and noise pictures sit on 128 x 128 textures
constexpr float kFaceW = 90, kFaceH = 110;
constexpr float kNameX = 111, kNameY = 439, kNameDepth = 0.9f;

// Speakers: picture name and display name (UTF-8).
const FaceTableRow kFaceTable[kFaceTableRows] = {
    {"NULL", "プレイヤー"},
    {"chf001_00", "リィナ"},     {"chf001_01", "リィナ"},     {"chf001_02", "リィナ"},
    {"chf100_00", "ガルディス"}, {"chf100_01", "ガルディス"}, {"chf100_02", "ガルディス"},
    {"chf101_00", "セレスタ"},   {"chf101_01", "セレスタ"},   {"chf101_02", "セレスタ"},
    {"chf101_03", "セレスタ"},   {"chf102_00", "ミルフィ"},   {"chf102_01", "ミルフィ"},
    {"chf102_02", "ミルフィ"},   {"chf102_03", "ミルフィ"},   {"chf103_00", "カティア"},
    {"chf103_01", "カティア"},   {"chf103_02", "カティア"},   {"chf103_03", "カティア"},
    {"chf104_00", "ユーリ"},     {"chf104_01", "ユーリ"},     {"chf105_00", "ノエル"},
    {"chf106_00", "フェリス"},   {"chf106_01", "フェリス"},   {"chf107_00", "ソフィア"},
    {"chf107_01", "ソフィア"},   {"chf107_02", "ソフィア"},   {"chf200_00", "ヴォルグ"},
    {"chf201_00", "ザイツ"},     {"chf202_00", "ベルナード"}, {"chf203_00", "クラウゼ"},
    {"chf204_00", "ドミニク"},   {"chf205_00", "ハーゲン"},   {"chf206_00", "イザーク"},
    {"chf207_00", "マルセル"},   {"chf208_00", "レオポルト"}, {"chf209_00", "グスタフ"},
    {"chf210_00", "オズワルド"}, {"chf300_00", "アルマ"},     {"chf301_00", "ベアトリス"},
    {"chf302_00", "シルヴィ"},   {"chf303_00", "ダリア"},     {"chf304_00", "エルザ"},
    {"chf305_00", "フィオナ"},   {"chf306_00", "グレタ"},     {"chf307_00", "ヘレナ"},
    {"chf308_00", "イレーネ"},   {"chf309_00", "ジゼル"},     {"chf310_00", "カミラ"},
    {"chf311_00", "ルチア"},     {"chf312_00", "マリエル"},   {"chf313_00", "ニーナ"},
    {"chf314_00", "オリガ"},     {"chf315_00", "パメラ"},     {"chf316_00", "ロザリー"},
    {"chf317_00", "サーシャ"},   {"chf318_00", "テレサ"},     {"chf400_00", "ウォルター"},
    {"chf401_00", "バルトロ"},   {"chf402_00", "ゼノン"},     {"chf503_00", "アドルフ"},
    {"chf504_00", "ブルーノ"},   {"chf505_00", "コンラート"}, {"chf506_00", "ディーター"},
    {"chf507_00", "エーリヒ"},   {"chf508_00", "フランツ"},   {"chf509_00", "ギュンター"},
    {"chf510_00", "翼官"},       {"chf511_00", "兵士"},       {"chf512_00", "星系首相"},
    {"chf513_00", "家臣"},       {"chf514_00", "ヘルムート"}, {"chf515_00", "猫"},
    {"chf516_00", "母猫"},       {"chf517_00", "子猫"},       {"chf518_00", "子猫"},
    {"chf519_00", "子猫"},       {"chf600_00", "商人"},       {"chf600_01", "商人"},
    {"chf600_02", "商人"},       {"chf600_03", "商人"},       {"chf600_04", "商人"},
    {"chf516_00", "猫"},
};

// Look of one noise kind; the width is kFaceW for all of them. The table is indexed by kind, so
// its entry 0 is only a filler.
struct NoiseKind {
  float height, depth;
  uint32_t colour;
};
// Kinds 1..4: scan line, tearing strip, grain, tint.
constexpr NoiseKind kNoiseKind[5] = {
    {0, 0, 0},
    {2, 0.504f, 0xFFFFFFFF},
    {4, 0.501f, 0xDCFFFFFF},
    {110, 0.502f, 0x80FFFFFF},
    {110, 0.503f, 0x404040FF},
};

// Takes the edges in texels; UpdateNoise divides by kTex when it hands them to the sprite.
void SetCorners(float* uv, float left, float top, float right, float bottom) {
  // Corner order of the sprite: top left, bottom left, top right, bottom right.
  const float c[8] = {left, top, left, bottom, right, top, right, bottom};
  std::memcpy(uv, c, sizeof c);
}
}  // namespace

// A row outside the table falls back to row 0, the player.
const FaceTableRow& FaceTableEntry(uint32_t row) { return kFaceTable[row < kFaceTableRows ? row : 0]; }

FaceWindow* FaceWindow::Create(GraphicsSystem* system) { return new (std::nothrow) FaceWindow(system); }

void FaceWindow::Release(FaceWindow* window) { delete window; }

// The positions matter: UpdateNoise derives each strip's band from its index, which must run from
// 1 to 10.
FaceWindow::FaceWindow(GraphicsSystem* system) : m_pGraph(system) {
  m_Noise[0].kind = 1;
  for (uint32_t i = 1; i <= 10; ++i) m_Noise[i].kind = 2;
  m_Noise[11].kind = 3;
  m_Noise[12].kind = 4;
}

// The sprites go first, as they may still refer to the two textures released after them.
FaceWindow::~FaceWindow() {
  delete m_Face.pSprite;
  m_Face.pSprite = nullptr;
  for (NoiseRecord& r : m_Noise) {
    delete r.pSprite;
    r.pSprite = nullptr;
  }
  if (m_pFaceTexture) NQ_ReleaseTexture(m_pFaceTexture);
  if (m_pNoiseTexture) NQ_ReleaseTexture(m_pNoiseTexture);
}

// A scene set on the window wins over the one from UiScene.
UiHost* FaceWindow::Scene() const { return m_pScene ? m_pScene : UiScene(); }

// The portrait is given back only after the noise sprites that borrow it
// have let go, so no sprite keeps a texture that is gone.
void FaceWindow::DestroyFace() {
  if (m_Face.pSprite) {
    m_Face.pSprite->Show(0);
    delete m_Face.pSprite;
    m_Face.pSprite = nullptr;
  }
  // Tested apart from the sprite, because Clear deletes the sprite and keeps the texture, and
  // because LoadFace can fail between taking the texture and making the sprite.
  if (m_pFaceTexture) {
    for (NoiseRecord& r : m_Noise)
      if (r.pSprite && (r.kind == 1 || r.kind == 2)) r.pSprite->SetTexture(nullptr);
    NQ_ReleaseTexture(m_pFaceTexture);
    m_pFaceTexture = nullptr;
  }
}

// Runs one device call on the portrait and then on the noise sprites, stopping at the first
// nonzero result. It contains the returns, so it has to be the whole body of a function.
#define FACE_PHASE(CALL)                            \
  if (m_Face.pSprite) {                             \
    uint32_t hr = m_Face.pSprite->CALL;             \
    if (hr) return hr;                              \
  }                                                 \
  for (NoiseRecord & r : m_Noise)                   \
    if (r.pSprite) {                                \
      uint32_t hr = r.pSprite->CALL;                \
      if (hr) return hr;                            \
    }                                               \
  return 0

uint32_t FaceWindow::InitDeviceObjects(plat::Device*) { FACE_PHASE(InitDeviceObjects()); }
uint32_t FaceWindow::RestoreDeviceObjects() { FACE_PHASE(RestoreDeviceObjects()); }
uint32_t FaceWindow::DeleteDeviceObjects() { FACE_PHASE(DeleteDeviceObjects()); }
uint32_t FaceWindow::InvalidateDeviceObjects() { FACE_PHASE(InvalidateDeviceObjects()); }
#undef FACE_PHASE

uint32_t FaceWindow::LoadFace(const char* name, int32_t index) {
  // One load per frame: a successful load sets the guard at the end and FrameMove clears it. A
  // failed load leaves it clear, so another name can be tried at once.
  if (m_bLoadGuard) return kFail;
  // A row outside the table, or a load by name without one, names no face.
  if (index == kByName ? !name : (index < 0 || uint32_t(index) >= kFaceTableRows)) return kFail;
  // Bad arguments have been turned away by now and leave the current face alone. From here on a
  // failure leaves the window without a portrait.
  DestroyFace();
  const char* picture = index == kByName ? name : kFaceTable[index].picture;

  char path[260] = {};
  plat::Texture* texture = nullptr;
  if (std::strcmp(picture, kPlayerRow) == 0) {
    GameData* data = CampaignData();
    if (data && data->largePictureImported == 1) {
      // A stored path comes from a save file: only a picture under the save
      // folder's face pictures is opened.
      plat::SjisCopy(path, sizeof path, data->largePicturePath, sizeof data->largePicturePath);
      if (IsSavedPicturePath(path, sizeof path)) texture = EntryTexture(path);
    } else {
      // The player without an imported picture gets one by clan: clan 3 gives face\plf03.png, and
      // with no campaign data it is plf00.png.
      std::snprintf(path, sizeof path, "%splf%02u.png", kFaceFolder, data ? unsigned(data->clan) : 0u);
      texture = EntryTexture(path, kArchive);
    }
  } else {
    int n = std::snprintf(path, sizeof path, "%s%s.png", kFaceFolder, picture);
    // A result of 260 or more means the path was cut short, so it is not looked up and ends in the
    // error below.
    if (n > 0 && size_t(n) < sizeof path) texture = EntryTexture(path, kArchive);
  }
  if (!texture) {
    NQ_Trace("EntryTextureError %s:%s:%d", path, "varrow_face", __LINE__);
    return kFail;
  }
  // Stored before the sprite is made, so that DestroyFace or the destructor releases the texture
  // even if the allocation fails.
  m_pFaceTexture = texture;

  Sprite* s = new (std::nothrow) Sprite(m_pGraph, kFaceW, kFaceH, 0, 0);
  if (!s) return kFail;
  m_Face.pSprite = s;
  s->SetTexture(texture);
  // The portrait fills only the top left of its texture: 90 / 128 = 0.703 across and 110 / 128 =
  // 0.859 down.
  s->SetUV(0, 0, 0, kFaceH / kTex, kFaceW / kTex, 0, kFaceW / kTex, kFaceH / kTex);
  m_Face.baseX = m_Face.baseY = 0;
  m_Face.x = kFaceX;
  m_Face.y = kFaceY;
  m_Face.depth = kFaceDepth;
  s->SetScale(1, 1);
  s->SetPosition(m_Face.baseX + m_Face.x, m_Face.baseY + m_Face.y, m_Face.depth);
  s->SetColour(0xFFFFFFFF);
  s->Show(0);

  // The row is kept for SpeakerName. A name that is not in the table leaves row 0, so the player's
  // name is shown with that picture.
  if (index == kByName) {
    m_FaceIndex = 0;
    // The first match wins. chf516_00 stands in the table twice with different speakers, so the
    // later row can be had only by index.
    for (uint32_t row = 0; row < kFaceTableRows; ++row)
      if (std::strcmp(kFaceTable[row].picture, name) == 0) {
        m_FaceIndex = row;
        break;
      }
  } else {
    m_FaceIndex = uint32_t(index);
  }

  // The noise sprites are created in order and creation stops at the first failure, so the first
  // null means that no later one exists. The counters are set to the limits used in UpdateNoise,
  // which makes strips and grain start a new cycle on their next visible update.
  for (NoiseRecord& r : m_Noise) {
    if (!r.pSprite) break;
    switch (r.kind) {
      case 1:
        r.counter = 108;
        r.pSprite->SetTexture(m_pFaceTexture);
        break;
      case 2:
        r.counter = 2;
        r.pSprite->SetTexture(m_pFaceTexture);
        break;
      case 3:
        r.counter = 30;
        r.pSprite->SetTexture(m_pNoiseTexture);
        break;
      default:
        r.pSprite->SetTexture(nullptr);
        break;
    }
    r.pSprite->Show(0);
  }
  // A window that is already open shows the new face at once, with the noise level still in force;
  // otherwise the sprite stays hidden until ShowFace.
  if (m_bShown) {
    s->Show(1);
    ShowNoise(1);
  }
  m_bLoadGuard = 1;
  m_StartTime = m_Duration = 0;
  return 0;
}

// Gives each record its sprite and starting values. If memory runs out, the remaining records keep
// a null sprite and the result is still 0, so the window works with less noise.
uint32_t FaceWindow::CreateNoiseObject() {
  for (uint32_t i = 0; i < kNoiseCount; ++i) {
    NoiseRecord& r = m_Noise[i];
    if (r.kind < 1 || r.kind > 4) {
      NQ_Trace("CreateNoiseObjectError %d:%s:%d", int(i), "varrow_face", __LINE__);
      return kFail;
    }
    const NoiseKind& k = kNoiseKind[r.kind];
    r.pSprite = new (std::nothrow) Sprite(m_pGraph, kFaceW, k.height, 0, 0);
    if (!r.pSprite) {
      NQ_Trace("CreateNoiseLowObjectError %d:%s:%d", int(i), "varrow_face", __LINE__);
      return 0;
    }
    r.baseX = kFaceX;
    r.baseY = kFaceY;
    r.offX = r.offY = 0;
    r.depth = k.depth;
    r.colour = k.colour;
    r.pSprite->SetScale(1, 1);
    r.pSprite->SetPosition(r.baseX, r.baseY, r.depth);
    r.pSprite->SetColour(r.colour);
    r.pSprite->Show(0);
    // 999 is above every limit in UpdateNoise, so the first visible update starts a new cycle.
    r.counter = 999;
  }
  return 0;
}

// Row 0 has no fixed speaker: the player's name comes from GetCharaName, with an empty string in
// place of null. Other rows take their name from the table, converted by plat::SJ.
const char* FaceWindow::SpeakerName() const {
  if (m_FaceIndex == 0) {
    const char* name = GetCharaName(0);
    return name ? name : "";
  }
  return plat::SJ(kFaceTable[m_FaceIndex < kFaceTableRows ? m_FaceIndex : 0].speaker);
}

uint32_t FaceWindow::FrameMove() {
  // Done once, on the first call. The flag is set even if the texture or a sprite could not be
  // made, so a failure is not retried every frame.
  if (!m_NoiseMade) {
    char path[260];
    std::snprintf(path, sizeof path, "%s%s.png", kFaceFolder, "face_noise");
    m_pNoiseTexture = EntryTexture(path, kArchive);
    if (!m_pNoiseTexture) NQ_Trace("CreateNoiseTextureError %s:%s:%d", "face_noise", "varrow_face", __LINE__);
    CreateNoiseObject();
    m_NoiseMade = 1;
  }
  m_bLoadGuard = 0;
  // Frame type 2 moves everything 1 left and 3 up and turns the name white. UpdateNoise adds the
  // same shift, so portrait, name and noise stay aligned.
  const bool lifted = m_FrameType == 2;
  m_ShiftX = lifted ? -1.0f : 0.0f;
  m_ShiftY = lifted ? -3.0f : 0.0f;
  if (Sprite* s = m_Face.pSprite) {
    s->SetPosition(m_Face.baseX + m_Face.x + m_ShiftX, m_Face.baseY + m_Face.y + m_ShiftY, m_Face.depth);
    uint32_t hr = s->FrameMove();
    if (hr) return hr;
    // The name follows the portrait: with the sprite hidden, no text is queued.
    if (s->IsShown()) {
      if (UiHost* scene = Scene()) {
        // The field is 25 bytes; copy it so an unterminated name stops there.
        char name[32];
        plat::SjisCopy(name, sizeof name, SpeakerName(), 25);
        scene->SetTextColour(2, lifted ? 0xFFFFFFFF : 0xFF000000);
        scene->QueueText(2, name, kNameX + m_ShiftX, kNameY + m_ShiftY, kNameDepth);
      }
    }
  }
  for (uint32_t i = 0; i < kNoiseCount; ++i) UpdateNoise(i);
  return 0;
}

// Advances one noise sprite. The step uses c, the counter before it is raised. A hidden sprite
// does not advance, but still gets its position, texture coordinates and colour.
uint32_t FaceWindow::UpdateNoise(uint32_t i) {
  NoiseRecord& r = m_Noise[i];
  if (!r.pSprite) return 0;
  if (r.pSprite->IsShown()) {
    const uint32_t c = r.counter;
    uint32_t limit = 0;
    switch (r.kind) {
      // The level is also the speed of the scan line: at level 3 it takes 36 updates to cross rows
      // 0 to 105, then stays transparent for the counts 108 to 117 and starts again at 120.
      case 1: r.counter += m_NoiseLevel; limit = 108; break;
      case 2: r.counter += 1; limit = 2; break;
      case 3: r.counter += 1; limit = 30; break;
      default: break;
    }
    if (c >= limit) {
      if (r.kind == 1) {
        if (c < 120) {
          r.colour = 0x00FFFFFF;  // the line pauses
        } else {
          r.counter = 0;
          r.colour = 0xFFFFFFFF;
        }
      } else if (r.kind == 2) {
        // Each strip keeps to its own band of ten rows: strip 1 starts at 3 to 12 and strip 10 at
        // 93 to 102. Being 4 high, the lowest ends at 106, inside the 110 of the portrait. A row
        // is held for three updates.
        r.row = (i - 1) * 10 + 3 + uint32_t(plat::Rand() % 10);
        r.offY = float(r.row);
        r.counter = 0;
      } else {
        r.counter = 0;
      }
    }
    if (r.kind == 1) {
      const float top = float(c);
      r.offY = top;
      // The line shows the portrait's own row at its height: at level 1 a count of 50 puts it 50
      // below the base and samples rows 50 to 51.
      SetCorners(r.uv, 1, top, 90, top + 2 - float(m_NoiseLevel));
    } else if (r.kind == 2) {
      // Strips on even rows sample columns 0 to 88 and those on odd rows 2 to 90, which makes the
      // picture look torn sideways.
      const float d = r.row % 2 == 0 ? -2.0f : 0.0f;
      SetCorners(r.uv, 2 + d, r.offY, 90 + d, r.offY + 4);
    } else if (r.kind == 3) {
      // Picks a slightly smaller window of the grain, pushed to one side or the other, so it
      // flickers and never leaves the 90 x 110 picture. With o = 5, a = -5 and b = 0 it covers
      // columns 0 to 85 and rows 5 to 110.
      const int32_t o = plat::Rand() % 8;
      const int32_t a = plat::Rand() % 2 == 0 ? -o : 0;
      const int32_t b = plat::Rand() % 2 == 0 ? -o : 0;
      SetCorners(r.uv, float(o + a), float(o + b), float(90 + a), float(110 + b));
      r.colour = 0x80FFFFFF;
    }
  }
  r.pSprite->SetPosition(r.baseX + r.offX + m_ShiftX, r.baseY + r.offY + m_ShiftY, r.depth);
  const float* t = r.uv;
  r.pSprite->SetUV(t[0] / kTex, t[1] / kTex, t[2] / kTex, t[3] / kTex, t[4] / kTex, t[5] / kTex, t[6] / kTex,
                   t[7] / kTex);
  r.pSprite->SetColour(r.colour);
  return r.pSprite->FrameMove();
}

// Levels add up: 1 turns on the scan line, 2 the strips as well and 3 the grain too, with the tint
// at each of them. Levels above 3 are ignored. In a hidden window the level is only stored, for
// ShowNoise to use later.
void FaceWindow::SetFaceNoise(uint32_t level) {
  if (level > 3) return;
  m_NoiseLevel = level;
  for (NoiseRecord& r : m_Noise) {
    r.counter = 999;
    if (!r.pSprite) continue;
    if (!m_bShown || level == 0)
      r.pSprite->Show(0);
    else if (r.kind <= level || r.kind == 4)
      r.pSprite->Show(1);
  }
}

void FaceWindow::ShowNoise(uint32_t show) {
  for (NoiseRecord& r : m_Noise) {
    if (!r.pSprite) continue;
    // Without a portrait texture the noise is hidden even when showing is asked for, since the
    // line and the strips have nothing to sample.
    if (show == 1 && m_pFaceTexture) {
      if (m_NoiseLevel != 0 && (r.kind <= m_NoiseLevel || r.kind == 4)) r.pSprite->Show(1);
    } else {
      r.pSprite->Show(0);
    }
  }
  // Hiding forgets the level, so SetFaceNoise must be called again after the window is reopened.
  if (show == 0) m_NoiseLevel = 0;
}

// Hiding destroys the portrait and its texture, so a face must be loaded again for the next
// showing. LoadFace may come before or after ShowFace(1), as it shows the sprite itself when
// m_bShown is set.
uint32_t FaceWindow::ShowFace(uint32_t show) {
  if (show == m_bShown) return 0;
  m_bShown = show;
  if (m_Face.pSprite) {
    if (show == 1) {
      m_Face.pSprite->Show(1);
    } else {
      DestroyFace();
    }
  }
  ShowNoise(show);
  return 0;
}

// Removes the portrait from view but leaves m_bShown, the noise level and the texture as they are.
// The texture is released by the next DestroyFace or by the destructor.
void FaceWindow::Clear() {
  if (m_Face.pSprite) {
    m_Face.pSprite->Show(0);
    delete m_Face.pSprite;
    m_Face.pSprite = nullptr;
  }
  for (NoiseRecord& r : m_Noise)
    if (r.pSprite) r.pSprite->Show(0);
}

// The portrait appears opaque at once, at its unshifted place; ms is only recorded here. m_bShown
// does not change, so a later ShowFace(1) still takes effect.
uint32_t FaceWindow::ShowPortrait(uint32_t, uint32_t ms) {
  if (Sprite* s = m_Face.pSprite) {
    s->SetPosition(m_Face.baseX + m_Face.x, m_Face.baseY + m_Face.y, m_Face.depth);
    s->SetColour(0xFFFFFFFF);
    s->Show(1);
  }
  m_StartTime = plat::ClockMs();
  m_Duration = ms;
  return 0;
}

void FaceWindow::SetPos(float x, float y) {
  m_Face.x = x;
  m_Face.y = y;
  for (NoiseRecord& r : m_Noise) {
    r.offX = x;
    r.offY = y;
  }
}

uint32_t FaceWindow::Render() {
  if (m_Face.pSprite) m_Face.pSprite->Render();
  for (NoiseRecord& r : m_Noise)
    if (r.pSprite) r.pSprite->Render();
  return 0;
}
