// The small read-out of one ship with its captain, one facility or one
// character: a captain box (frame, face, name, two gauges and numbers, the
// rating and partner marks) above a ship box (frame, portrait, name, six
// gauges and nine numbers), and the class picture beside them. Boxes are
// built when a kind first needs them; the panel only reads GameData.
#pragma once
#include <cstdint>

#include "engine/sprite.h"
#include "gamedata/game_data.h"

namespace plat { class Device; class Texture; }

enum : uint8_t {
  kStatusShipAndCaptain = 1,
  kStatusFacilityUnderCaptain = 2,
  kStatusFacility = 3,
  kStatusShip = 4,
  kStatusCaptain = 5,
};

constexpr uint32_t kShipBoxSprites = 35;
constexpr uint32_t kCaptainBoxSprites = 12;
constexpr float kShipBoxShift = 66;
constexpr uint32_t kStatusGreyColour = 0xFF7F7F7F;
constexpr const char* kStatusDashes = "\x81\x7c\x81\x7c\x81\x7c\x81\x7c\x81\x7c\x81\x7c\x81\x7c\x81\x7c\x81\x7c\x81\x7c\x81\x7c\x81\x7c";

class ShipStatusPanel {
public:
  explicit ShipStatusPanel(GraphicsSystem* graph);
  ~ShipStatusPanel();
  ShipStatusPanel(const ShipStatusPanel&) = delete;
  ShipStatusPanel& operator=(const ShipStatusPanel&) = delete;

  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();

  uint32_t Setup(uint8_t kind, int32_t side, uint8_t index, float x, float y, float z, uint32_t shown, uint8_t grey);
  uint32_t Show(uint32_t flag);
  uint32_t LoadCaptainFace(uint8_t index, uint32_t keepBinding);
  uint32_t SetPosition(float x, float y, float z, int32_t skip);
  uint32_t GetPosition(float* x, float* y, float* z) const;
  uint32_t SetShipIndex(uint8_t index);
  uint32_t SetCaptainIndex(uint8_t index);

  void Reset();
  void Release();
  static uint32_t GetRatingLevel(const CharaWork& captain);  // atlas entry 6, 7 or 8

  // For owners and tests.
  Sprite* ShipSprite(uint32_t i) const { return i < kShipBoxSprites ? m_pShip[i] : nullptr; }
  Sprite* CaptainSprite(uint32_t i) const { return i < kCaptainBoxSprites ? m_pCaptain[i] : nullptr; }
  Sprite* ClassSprite() const { return m_pClass; }
  plat::Texture* FaceTexture() const { return m_pFaceTex; }
  plat::Texture* PortraitTexture() const { return m_pPortraitTex; }
  plat::Texture* ClassTexture() const { return m_pClassTex; }
  // The value each number shows now (kBlankNumber for blanks): ship box
  // rows of three, then the captain's two.
  uint16_t ShipNumber(uint32_t i) const { return i < 9 ? m_ShipNumbers[i] : 0; }
  uint16_t CaptainNumber(uint32_t i) const { return i < 2 ? m_CaptainNumbers[i] : 0; }
  const char* FaceName() const { return m_szFaceName; }

  GraphicsSystem* m_pGraph = nullptr;
  plat::Texture* m_pPortraitTex = nullptr;
  plat::Texture* m_pFaceTex = nullptr;
  plat::Texture* m_pClassTex = nullptr;
  uint32_t m_bShipDetails = 0, m_bShipGreyed = 0, m_bShipDetailsHidden = 0;
  Sprite* m_pShip[kShipBoxSprites] = {};
  uint32_t m_bCaptainName = 0, m_bCaptainGreyed = 0, m_bCaptainDetailsHidden = 0;
  Sprite* m_pCaptain[kCaptainBoxSprites] = {};
  Sprite* m_pClass = nullptr;
  uint32_t m_bShown = 0;
  int32_t m_Side = 1;
  uint32_t m_bClassPicture = 0;
  float m_X = 0, m_Y = 0, m_Z = 0;
  uint8_t m_Kind = 0;
  uint8_t m_Index = kNone;
  uint8_t m_Captain = kNone;
  uint8_t m_Grey = 0;
  float m_Shift = 0;
  float m_ShipPos[3] = {};
  float m_CaptainPos[3] = {};
  CharaWork* m_pChara = nullptr;
  const char* m_pCharaName = nullptr;
  ShipData* m_pShipRecord = nullptr;
  FacilityRecord* m_pFacility = nullptr;
  ClassStats* m_pStats = nullptr;
  uint8_t m_ClassRow = 0;

private:
  uint32_t Bind();
  bool HasShipBox() const { return m_pShip[0] != nullptr; }
  bool HasCaptainBox() const { return m_pCaptain[0] != nullptr; }
  void BuildCaptainBox();
  void BuildShipBox();
  void DeleteCaptainBox();
  void DeleteShipBox();
  void ApplyLooks();
  void UpdateGauges();
  void UpdateDigits();
  void QueueNames();
  uint32_t LoadFace();
  void LoadPortraitAndClass();
  bool NoPlayerCaptain() const;
  uint32_t ForEachSprite(uint32_t (Sprite::*phase)());

  uint16_t m_ShipNumbers[9] = {};
  uint16_t m_CaptainNumbers[2] = {};
  char m_szFaceName[64] = {};
};

ShipStatusPanel* CreateShipStatusPanel(GraphicsSystem* graph);
void DestroyShipStatusPanel(ShipStatusPanel* panel);

// Three digit sprites showing a value below 1000 with leading zeros, or
// three blank glyphs; PlaceStatusDigits sets them 9 pixels apart.
uint32_t SetStatusDigits(Sprite* const* sprites, uint16_t value, uint32_t style);
uint32_t PlaceStatusDigits(Sprite* const* sprites, float x, float y, float z);

// The class picture's member for a class row ("sig%03d.png" of its class
// code), or null for a row without a picture (21 and above).
const char* ClassPictureName(uint32_t row, char* out, uint32_t size);
