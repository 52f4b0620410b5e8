// The tactical battle without its pictures: unit works, the hexagonal
// field, contact and engagement, the exchange of fire, arms strikes,
// movement and the enemy AI, event scripts, results and the phase machine.
// It works on the campaign's GameData (through the access functions, whose
// record must be this one) and reaches everything else through its
// BattleHost. One FrameMove is one frame at 60 frames a second.
#pragma once
#include <cstdint>

#include "battle/battle_host.h"
#include "gamedata/game_data.h"
#include "gamedata/unit_tables.h"

namespace battle {

// Phases of the battle scene.
enum : int32_t {
  kPhaseLoad = 0, kPhaseBuild = 1, kPhaseFadeIn = 2, kPhaseDeploy = 3,
  kPhaseRun = 4, kPhaseEngage = 5, kPhaseEnd = 6, kPhaseEvent = 7,
};
// Sides in the battle (the campaign's side numbers are 1 - these).
enum : int32_t { kSideOwn = 0, kSideEnemy = 1, kSideNeutral = 2 };
enum : int32_t { kKindFleet = 0, kKindFacility = 1, kKindArms = 2 };
// Contact types.
enum : int8_t {
  kEngageFleets = 0, kEngageArms = 1, kEngageFacility = 2, kEngageFacilityArms = 3, kEngageJoin = 4,
};
// Battle event kinds (script "BattleNN.bin").
enum : uint8_t {
  kEventHalfStrength = 0, kEventArmsOut = 1, kEventMaterialLow = 2, kEventWithdraw = 3,
  kEventArrival = 4, kEventMaterialOut = 5, kEventShipSunk = 6, kEventOpening = 7, kEventNone = 0xFF,
};

constexpr uint32_t kFail = 0x80004005;
constexpr float kHexHalfHeight = 6.928203f;
constexpr uint32_t kMaxMissiles = 256;
constexpr uint32_t kExplosionSlots = 64;
constexpr uint32_t kDamageNumberSlots = 6;
constexpr uint32_t kArmsClassRow = 21;

struct UnitWork {
  int32_t m_nIndex = 0;
  int32_t m_nKind = 0;
  int32_t m_nSide = 0;
  int32_t m_bActive = 0;
  float m_fSize = 0;
  int32_t m_nLife = -1;
  int32_t m_nArms = 0;
  int32_t m_nLaunchCount = -1;
  int32_t m_nLaunchDelay = 60;
  int32_t m_bMarked = 0;
  int32_t m_bMayLaunch[7] = {};
  UnitWork* m_pArmsTarget = nullptr;
  uint16_t m_nAllot[6] = {};  // wider than a byte: a ship may give more than 255 arms
  float m_fX = 0, m_fY = 0;
  float m_fDestX = 0, m_fDestY = 0;
  UnitWork* m_pFollow = nullptr;
  float m_fHeading = 0;
  int32_t m_nMoveMode = 0;
  int32_t m_bWithdrawing = 0;
  int8_t m_nRetreatSector = 0;
  uint8_t m_bClose = 0;
  uint8_t m_nStance = 0;
  uint8_t m_bAutoIntercept = 0;
  int32_t m_nStartStrength = 0;
  int32_t m_nStartArms = 0;
  int32_t m_nStartShips = 0;
  UnitRecord* m_pUnit = nullptr;
  ShipData* m_pShip[6] = {};
  FacilityRecord* m_pFacility = nullptr;
};
using ArmsWork = UnitWork;

struct MissileWork {
  int32_t active = 0;
  int32_t notShotDown = 0;
  int32_t framesLeft = 0;
  float x = 0, y = 0;
  float dx = 0, dy = 0;
  int8_t target = -1;
};

struct ExchangeTally {
  uint8_t shipsAtStart[2];
  uint8_t shipsLost[2];
  int32_t strengthAtStart[2];
  int32_t damageTaken[2];
  int32_t damageTakenBySlot[6];
  int32_t damageDealtBySlot[6];
};

struct ExplosionSlot {
  uint32_t active = 0;
  uint32_t age = 0;
  float x = 0, y = 0, z = 0;  // where the sprite stands
  uint32_t variant = 0;
};

struct DamageNumberSlot {
  uint32_t active = 0;
  uint32_t age = 0;
  uint32_t value = 0;
  float x = 0, y = 0, z = 0;
};

struct SlotPlace {
  float x, y, depth, slant;
};
// Four formations of the exchange view, six ship slots each.
extern const SlotPlace ExchangeSlotLayout[4][6];

struct HitMask {
  uint32_t width;
  uint32_t height;
  const uint8_t* bits;
  uint32_t size;  // bytes behind bits
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

class BattleCore {
public:
  BattleCore(GameData& data, const UnitTablesBlock* tables, BattleHost& host);

  // One frame of the phase machine and the steps every frame runs.
  void FrameMove();

  // ---- Scene members ----
  int32_t m_nPhase = kPhaseLoad;
  int32_t m_nEngageStep = 0;
  int32_t m_nExchangeStage = 0;
  int32_t m_nPhaseFrame = 0;
  int32_t m_bGameOver = 0;
  int32_t m_nNoEnemyFrames = 0;
  int32_t m_bCursorShown = 1;

  int32_t m_nCommand = 0, m_nCommandStep = 0, m_nCommandSpare = 0, m_nCommandSlot = 0;
  int32_t m_nArmsCount = 0, m_nArmsAvailable = 0, m_bCommandOwn = 1;
  int8_t m_nNameSlide = -1;
  int32_t m_bKeysEnabled = 1;

  int32_t m_bPaused = 0;
  int32_t m_bHold = 1;
  uint32_t m_nPauseBlink = 0;

  int32_t m_nSelected = -1;
  int32_t m_nSelectedArms = 0;
  int32_t m_bFollow = 0;
  int32_t m_bMouseLock = 0;
  int32_t m_nFollowFrames = 0;
  int8_t m_nScrollFrames = 0, m_nIdleFrames = 0;
  int32_t m_nFlyTarget = -1;

  uint8_t m_nEventKind = kEventNone;
  uint8_t m_nEventChara = 0;
  int32_t m_bEventDone[6][8] = {};

  int32_t m_nKills[6] = {};
  ExchangeTally m_Tally = {};
  int8_t m_nHitSide = 0;
  int8_t m_nEngageType = 0;
  int32_t m_bSurrendered = 0, m_bSurrenderShown = 0, m_bAttackMaterialOut = 0;
  MissileWork m_Missiles[kMaxMissiles];
  int32_t m_nMissiles = 0;
  int32_t m_nShipStartStrength[kOwnShipCount];
  UnitWork* m_pEngageA = nullptr;
  UnitWork* m_pEngageB = nullptr;
  uint8_t m_nWinner = 12, m_nStanceChoice = 0, m_nStanceHover = 0xFF;
  int32_t m_bCover = 0, m_bExchangeHeld = 0;
  ExplosionSlot m_Explosions[kExplosionSlots];
  DamageNumberSlot m_DamageNumbers[kDamageNumberSlots];
  int8_t m_nTokens = 0, m_nTurn = 0;
  uint8_t m_Tokens[12] = {};
  int8_t m_nAttackerSlot = -1, m_nTargetSlot = -1, m_nCoverSlot = -1;
  uint8_t m_nShotStep = 0;
  int32_t m_nShotFrame = 0;
  Vec3 m_vShootIcon, m_vTargetIcon, m_vSlide;
  Vec3 m_vLunge;  // the shooting icon's path of this shot
  uint8_t m_nAttackers[6] = {};
  int32_t m_nCameraX = 0, m_nCameraY = 0, m_nCameraZ = 0;
  uint8_t m_nClockUnits = 0, m_nClockHundredths = 0;
  double m_fClockAccumulator = 0;

  UnitWork m_OwnUnits[6];
  UnitWork m_EnemyUnits[6];
  ArmsWork m_ArmsWorks[12];
  UnitWork m_FacilityUnit;

  // Deployment tour, kept between frames.
  int32_t m_bTourSkip = 0;
  int8_t m_nTourPos = 0, m_nTourRest = 0;
  // The end-of-battle changes are applied once, however long the fade lasts.
  int32_t m_bAdjusted = 0;
  // Opening-event candidates (room for 8).
  uint8_t m_Candidates[8] = {};
  uint32_t m_nCandidates = 0;

  // ---- Field and unit queries ----
  int8_t GetHexSector(float x, float y, uint32_t checkLink) const;
  static uint32_t IsPointInTriangle(const float p[2], const float a[2], const float b[2], const float c[2]);
  float GetUnitValue(const UnitWork* unit, uint32_t selector) const;
  uint32_t CountLivingShips(const UnitWork* unit) const;
  uint32_t HasLivingShips(UnitWork* unit);
  uint32_t CanFire(const UnitWork* unit) const;
  uint32_t GetBestCharaOfUnit(const UnitWork* unit) const;
  static float GetDistance(float dx, float dy, uint32_t trueDistance);
  static float GetUnitDistance(const UnitWork* a, const UnitWork* b, uint32_t trueDistance);
  static float GetPointDistance(float x1, float y1, float x2, float y2, uint32_t trueDistance);
  static void SetUnitHeading(UnitWork* unit, float x, float y);
  static uint32_t IsShipAlive(const ShipData* ship);
  UnitWork* GetSelectUnitWorkAddress(int32_t slot);
  uint32_t RecomputeUnitSizes();
  uint32_t SetupUnitWorks();

  // ---- Scene ----
  void FocusCameraOnUnit(int32_t slot);
  void SetBattleCursor(uint32_t flag);
  uint32_t IsBattleOver();
  void UpdateCameraFlight();
  void UpdateBattleClock();
  void QueueUnitNames();
  void ResetBattleCommand(uint32_t keepSelection);

  // ---- Commands and keys ----
  void BattleCommandInput();
  void ShowCommandMenu(uint32_t flag);
  void ShowArmsCountButtons(uint32_t flag);
  void ScrollBattleView();
  void PickNearestUnit(uint32_t withSalvos);
  void HandleUnitKeys();
  void SelectUnit(int32_t slot);
  void EndCommand();
  void ReturnToMenu();
  uint32_t IsArmsTarget(int32_t slot);
  void RaiseEvent(uint8_t kind, const UnitWork* unit);

  // ---- Contact ----
  uint32_t FindEngagement();
  void FocusOnContact(int32_t slot);
  uint32_t ResolveEngagement();
  void MergeEnemyUnits(UnitWork* a, UnitWork* b);
  void ForceUnitMove(UnitWork* unit, int32_t distance);

  // ---- Exchange ----
  uint32_t RunShipBattle();
  uint32_t FireShipShot(int32_t attacker, int32_t target, uint32_t cover);
  void SpendShotMaterial(ShipData* ship, uint32_t own);
  void TallyHit(bool ownHit, int32_t damage, bool lost, int32_t ownSlot);
  int32_t ShootShip(UnitWork* victim, ShipData* q, const CharaWork* e, int32_t target, uint32_t cover, float aim,
                    int32_t base, bool* sunk);
  uint32_t FireSpecialUnitShot(int32_t attacker, int32_t target, uint32_t cover);
  static float GetStanceFactor(const UnitWork* unit, uint32_t aim);
  uint32_t WinsContest(float x, float y);
  void ChooseEnemyStance();
  void GainBattleExperience();
  void RefreshLaunchDelays();

  // ---- Arms strike ----
  uint32_t RunArmsBattle();
  void SetupMissileFlights();

  // ---- Movement and AI ----
  void MoveBattleUnits();
  void MoveArms();
  void ThinkEnemyUnit(UnitWork* unit);
  void ChooseAttackTarget(UnitWork* unit);
  void ChooseRetreatPoint(UnitWork* unit);
  void InterceptArms(UnitWork* unit);
  uint32_t LaunchArms(UnitWork* unit);
  void DistributeArms(UnitWork* unit, int32_t count, int32_t total);
  // The allotment DistributeArms gives first (the largest share's ship):
  // the delay of a launch is never shorter than 60 times it.
  int32_t FirstAllotment(const UnitWork* unit, int32_t count, int32_t total) const;
  // The largest count from `from` down whose first allotment allows the
  // limit (1 when none does).
  int32_t FastestCount(const UnitWork* unit, int32_t from, int32_t total, int32_t limit) const;

  // ---- Results and scripts ----
  uint32_t RunBattleScript(uint32_t kind, uint32_t chara);
  void AdjustCharactersAfterBattle();
  void AdjustCaptainsMorale(const UnitWork* unit, int32_t delta);
  void AdjustCaptainsAffection(const UnitWork* unit, int32_t delta);
  uint32_t PickCaptainByDamage(int32_t value, uint32_t* chara, uint32_t* ship);

  // ---- Effect pools and the exchange view's hit test ----
  uint32_t SpawnExplosion(float x, float y, float depth, uint32_t variant);
  void SpawnShipExplosion(int32_t slot, uint32_t variant, uint32_t armsView);
  uint32_t IsExplosionActive() const;
  uint32_t SpawnDamageNumber(float x, float y, float depth, int32_t value);
  void SpawnShipDamageNumber(int32_t slot, int32_t value, uint32_t armsView);
  uint32_t IsDamageNumberActive() const;
  uint32_t AgeExplosions();
  void AgeDamageNumbers();
  uint32_t HitTestRect(const int32_t rect[4], const HitMask* mask);
  // Layout row of a unit in the exchange view.
  uint32_t LayoutOf(const UnitWork* unit) const;

  GameData& Data() { return m_Data; }
  BattleHost& Host() { return m_Host; }

  // The steps of the machines above, public for the tests that drive one.
  int32_t Rand() { return m_Host.Rand(); }
  uint32_t SlotOf(const UnitWork* unit) const;
  bool IsFleet(const UnitWork* u) const { return u && u->m_nKind == kKindFleet; }
  uint32_t CampaignSide(const UnitWork* u) const { return u->m_nSide == kSideOwn ? 1u : 0u; }
  UnitWork* OtherOf(const UnitWork* u) const { return u == m_pEngageA ? m_pEngageB : m_pEngageA; }
  void Follow(UnitWork* unit, UnitWork* target);
  ClassStats* StatsOf(UnitWork* unit, int32_t shipSlot);
  void StepPhase();
  void StepDeployment();
  void WalkTour();
  void StepEvent();
  void StepEnd();
  void EndEngagement();
  void StanceInput();
  void ExchangeTurnStart();
  void ExchangeAim();
  void ExchangeSinking();
  void ExchangeBetweenTurns(bool hurry);
  uint32_t ExchangeClose();
  void StrikeDefence(UnitWork* salvo, UnitWork* target);
  void StrikeDamage(UnitWork* target, bool targetFirst);
  void StrikeSinking(UnitWork* target, bool targetFirst);
  float StepOf(const UnitWork* unit) const;
  bool MoveToward(UnitWork* unit, float tx, float ty, float step);
  void LeaveField(UnitWork* unit, int8_t sector);
  void RearmIfFar(UnitWork* unit, UnitWork* target, float d2);
  float EvasionDraws(const CharaWork* captain, const char* zeroText);
  float AimOf(const ClassStats* shooter, const CharaWork* captain, const UnitWork* unit);
  int32_t MoraleBase(int32_t firepower, const CharaWork* captain) const;

private:
  GameData& m_Data;
  const UnitTablesBlock* m_pTables;
  BattleHost& m_Host;
};

}  // namespace battle
