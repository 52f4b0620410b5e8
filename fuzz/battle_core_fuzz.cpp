// The battle core over a GameData the fuzzer changes: a three-on-three
// battle with a facility, patched by (u24 offset, u8 length, bytes)
// records, then set up and run for some hundreds of frames with the keys
// the input names. Draws come from the C runtime's generator seeded from
// the input (the battle's own draw loops need a real sequence).
// Input: u32 seed, u16 frames, u8 count of key bytes, key bytes, patches.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <algorithm>

#include "battle/battle_core.h"
#include "gamedata/game_data_access.h"
#include "tests/kit/battle_fixture.h"
#include "tests/kit/null_battle_host.h"

namespace {

// Scripts and fades that take a few frames, input from the fuzzer's bits.
class FuzzHost : public kit::NullBattleHost {
public:
  uint8_t keys = 0;  // this frame's input bits
  int32_t scriptLeft = 0, fadeLeft = 0;
  uint32_t RequestScript(const char*) override {
    if (scriptLeft > 0) return 0;
    scriptLeft = 3;
    return 1;
  }
  uint32_t IsScriptRunning() override { return scriptLeft > 0 ? uint32_t(scriptLeft--) : 0; }
  void StartColourFade(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, float) override { fadeLeft = 2; }
  uint32_t IsColourFading() override { return fadeLeft > 0 ? uint32_t(fadeLeft--) : 0; }
  uint32_t IsMenuOpen() override { return keys & 0x80 ? 1 : 0; }
  uint32_t GetSetting(uint32_t i) override { return i == 2 || i == 3; }
  void SetCamera(const float* eye, const float*) override {
    if (!std::isfinite(eye[0]) || !std::isfinite(eye[2])) __builtin_trap();
  }
  void QueueUnitName(const char* name, float, float) override {
    if (strnlen(name, kNameSize + 1) > kNameSize) __builtin_trap();
  }
  uint32_t OrganizeChanged() override { return keys & 0x40 ? 1 : 0; }
  void OnOwnShipSunk(CharaWork* captain) override { captain->lost = 1; }
  uint32_t KeyPressed(uint8_t key) override {
    switch (key) {
      case 0x39: return keys & 0x01;
      case 0xC8: return keys & 0x02;
      case 0xD0: return keys & 0x04;
      case 0xCD: return keys & 0x08;
      case 0x1C: return keys & 0x10;
      default: return 0;
    }
  }
  uint32_t KeyDown(uint8_t key) override { return (key == 0x1D || key == 0x9D) && (keys & 0x20); }
  uint32_t MouseButtonPressed(uint32_t b) override { return b == 0 && (keys & 0x10); }
  uint32_t IsDecisionKey() override { return keys & 0x10; }
  void GetMousePos(int32_t* x, int32_t* y) override {
    *x = 557 + (keys & 0x0F) * 8;
    *y = 431 + (keys >> 4) * 10;
  }
};

kit::FixtureShip Ship(uint16_t strength, uint8_t captain, uint16_t arms) {
  kit::FixtureShip s;
  s.strength = strength;
  s.captain = captain;
  s.arms = arms;
  s.antiArmsFire = 6;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  uint32_t seed;
  uint16_t frames;
  std::memcpy(&seed, data, 4);
  std::memcpy(&frames, data + 4, 2);
  size_t nkeys = data[6];
  size_t at = 7;
  if (at + nkeys > size) nkeys = size - at;
  const uint8_t* keys = data + at;
  at += nkeys;

  kit::BattleFixture fx;
  for (uint8_t u = 0; u < 3; ++u) {
    fx.AddOwnUnit(u, {Ship(80, uint8_t(u * 3), 30), Ship(60, uint8_t(u * 3 + 1), 10), Ship(40, uint8_t(u * 3 + 2), 0)}, u);
    fx.AddEnemyUnit({Ship(70, kNone, 25), Ship(50, kNone, 25), Ship(50, kNone, 0)}, uint8_t(u + 2), uint8_t(u + 3), u);
  }
  kit::FixtureFacility f;
  f.arms = 40;
  f.surrenderPercent = 50;
  fx.SetFacility(f);
  GameData& d = fx.Finish();
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&d);
  while (at + 4 <= size) {
    const size_t offset = size_t(data[at]) | size_t(data[at + 1]) << 8 | size_t(data[at + 2]) << 16;
    size_t len = data[at + 3];
    at += 4;
    if (len > size - at) len = size - at;
    if (offset < sizeof(GameData)) std::memcpy(bytes + offset, data + at, std::min(len, sizeof(GameData) - offset));
    at += len;
  }
  BindGameData(&d);
  UnitTablesBlock tables{};
  tables.classes.rows[battle::kArmsClassRow].stats.size = 2;
  tables.classes.rows[battle::kArmsClassRow].stats.firepower = 25;
  FuzzHost host;
  host.state = seed;
  auto core = std::make_unique<battle::BattleCore>(d, &tables, host);
  const uint32_t run = 200 + frames % 1200;
  for (uint32_t i = 0; i < run; ++i) {
    host.keys = nkeys ? keys[i % nkeys] : 0;
    core->FrameMove();
    for (int slot = 0; slot < 13; ++slot) {
      const battle::UnitWork* u = core->GetSelectUnitWorkAddress(slot);
      if (u->m_bActive && (!std::isfinite(u->m_fX) || !std::isfinite(u->m_fY))) __builtin_trap();
    }
  }
  BindGameData(nullptr);
  return 0;
}
