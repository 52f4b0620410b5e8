// Scene 11: the campaign's end. A staff roll with a slideshow of the
// story pictures the player has seen, the ending script, the final rank
// with its result card, the cleared mark, the save background, and the
// return to the title.
#pragma once
#include <cstdint>

#include "scene/scene_base.h"

class SaveLoadPanel;
class Sprite;
namespace plat { class Texture; }

// Rank 0..6 from own characters lost and enemy ships sunk.
uint32_t FinalRankFor(uint32_t charasLost, uint32_t shipsSunk);
// Prefixes full-width zeros until the Shift-JIS text of full-width
// characters has `width` of them; returns width minus its length before
// (negative when it was longer). `size` is the buffer's size.
int32_t PadFullWidthDigits(char* text, uint32_t size, uint32_t width);
// x of a text centred in a field at 9 pixels a byte.
inline float CentredTextX(float base, uint32_t fieldBytes, uint32_t textBytes) {
  return base + 9.0f * float(textBytes < fieldBytes ? (fieldBytes - textBytes) / 2 : 0);
}
// The rank titles shown on the result card (Shift-JIS).
const char* RankTitle(uint32_t rank);

class EndingScene : public SceneBase {
public:
  static constexpr uint32_t kPictureCount = 31;
  static constexpr uint32_t kSlotCount = 20;
  static constexpr uint32_t kRollCount = 16;
  static constexpr uint32_t kGalleryMax = 10;
  static constexpr uint32_t kGalleryPictures = 15;

  explicit EndingScene(uint32_t id) : SceneBase(id) {}
  ~EndingScene() override = default;

  uint32_t FinalCleanup() override;
  uint32_t InitDeviceObjects(plat::Device* device) override;
  uint32_t DeleteDeviceObjects() override;
  uint32_t RestoreDeviceObjects() override;
  uint32_t InvalidateDeviceObjects() override;
  uint32_t FrameMove() override;
  uint32_t Render() override;

  uint32_t LoadEndingPictures();
  uint32_t RunStaffRoll();
  uint32_t DecideFinalRank();
  void DrawResultCard();
  void StartColorFade(uint32_t ms, uint32_t from, uint32_t to);
  uint32_t StepColorFade(uint32_t* colour);

  struct RollEntry {
    uint32_t present = 0;
    Sprite* sprite = nullptr;
  };

  uint32_t m_State = 0;
  uint32_t m_RollState = 0;
  uint32_t m_CurrentPicture = 0;
  uint32_t m_RollStart = 0;
  uint32_t m_PictureMs = 0;
  uint32_t m_bFading = 0;
  uint32_t m_FadeStart = 0;
  uint32_t m_FadeDuration = 0;
  uint32_t m_FadeFrom = 0x00FFFFFF;
  uint32_t m_FadeTo = 0x00FFFFFF;
  uint32_t m_Rank = 0;
  RollEntry m_Roll[kRollCount];
  uint32_t m_GalleryCount = 0;
  uint32_t m_Gallery[kGalleryMax] = {};
  plat::Texture* m_pTextures[kPictureCount] = {};
  Sprite* m_pSprites[kSlotCount] = {};
  SaveLoadPanel* m_pPanel = nullptr;

private:
  uint32_t LoadTexture(uint32_t entry);
  uint32_t MakeSprite(uint32_t slot, uint32_t entry);
  void FreePictures();
  void FreePanel();
  void Show(uint32_t slot, uint32_t show);
  void Colour(uint32_t slot, uint32_t argb);
  void Roll();
};
