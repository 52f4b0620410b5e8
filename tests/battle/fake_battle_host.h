// A BattleHost for tests: draws from a seeded generator with the C
// runtime's sequence or from a scripted list (a draw past its end fails
// the test), scripts that finish after a set number of frames, recorded
// sounds, clips, events and scene requests, and input set by the test.
// The sink hooks and epithets run on a real SceneBase over the same data.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "battle/battle_host.h"
#include "gamedata/game_data.h"
#include "scene/scene_base.h"

// Answers a BattleCore in place of the running game, and lets a test steer those answers and read
// back what was asked. Scripts and fades are countdowns that drop by one with each poll, and most
// requests are simply appended to public lists. Sink hooks and epithets are noted and then passed
// to a SceneBase, so they change the same GameData the core works on. A test sets its input before
// a frame and calls EndFrame after it.
class FakeBattleHost : public BattleHost {
public:
  explicit FakeBattleHost(GameData& data) : m_Base(9) { m_Base.SetGameData(&data); }

  // ---- Random source ----
  void Seed(uint32_t seed) {
    // Leaves the scripted list and its position alone, so DrawsLeft still speaks of the old list
    // after a switch to the generator.
    m_State = seed;
    m_Scripted = false;
  }
  // Starts again at the front of the new list; draws left over from an earlier list are dropped.
  void Script(std::vector<int32_t> draws) {
    m_Draws = std::move(draws);
    m_Next = 0;
    m_Scripted = true;
  }
  // Counts scripted draws only; m_TotalDraws counts every call of Rand, including one past the end
  // of the list.
  size_t DrawsUsed() const { return m_Next; }
  size_t DrawsLeft() const { return m_Draws.size() - m_Next; }
  int32_t Rand() override {
    ++m_TotalDraws;
    if (!m_Scripted) {
      // Relies on unsigned arithmetic wrapping at 32 bits. Seed 1 gives 214013 + 2531011 =
      // 2745024, and shifting right by 16 makes the first draw 41. Results lie between 0 and
      // 32767.
      m_State = m_State * 214013u + 2531011u;
      return int32_t((m_State >> 16) & 0x7FFF);
    }
    if (m_Next >= m_Draws.size()) {
      ADD_FAILURE() << "a draw past the end of the scripted list";
      m_Scripted = false;  // one report, then a generator so loops still end
      return 0;
    }
    // Scripted values are handed out as they are, without the mask used for generated ones.
    return m_Draws[m_Next++];
  }

  // ---- Scripts ----
  uint32_t RequestScript(const char* name) override {
    // A request during a running script is refused and not recorded, so m_Scripts lists accepted
    // requests only.
    if (m_ScriptLeft > 0) return 0;
    m_Scripts.push_back(name);
    m_ScriptLeft = m_ScriptFrames;
    return 1;
  }
  // Each poll that answers 1 uses up one step. With the default m_ScriptFrames of 1 the first poll
  // says running and the second says finished; two polls in one frame use two steps.
  uint32_t IsScriptRunning() override {
    if (m_ScriptLeft <= 0) return 0;
    --m_ScriptLeft;
    return 1;
  }
  void SetScriptVar(uint32_t index, uint32_t value) override { m_Vars[index] = value; }
  void SetAutoAdvance(uint32_t on) override { m_AutoAdvance = on; }

  // ---- Sounds, fades, clips ----
  void PlaySE(uint32_t index, uint32_t channel) override { m_Sounds.push_back(index * 10 + channel); }
  void PlayBGM(uint32_t track, uint32_t) override { m_Music.push_back(track); }
  uint32_t IsBGMStarted() override { return 1; }
  // Only the direction is kept. With the default m_FadeFrames of 0 the first poll already reports
  // the fade as over.
  void StartColourFade(uint32_t, uint32_t, uint32_t, uint32_t direction, uint32_t, float) override {
    m_Fades.push_back(direction);
    m_FadeLeft = m_FadeFrames;
  }
  uint32_t IsColourFading() override {
    if (m_FadeLeft <= 0) return 0;
    --m_FadeLeft;
    return 1;
  }
  void PlayClip(const char* name, int32_t, int32_t) override { m_Clips.push_back(name); }
  uint32_t PollMovie() override { return 0; }

  // ---- Menu, cursor, assets ----
  uint32_t IsMenuOpen() override { return m_MenuOpen; }
  // Indexes past the four stored settings answer 0 instead of reading outside the array.
  uint32_t GetSetting(uint32_t index) override { return index < 4 ? m_Settings[index] : 0; }
  void SetCursorControls(uint32_t) override {}
  // A running balance: each show adds one and each hide takes one away, so it can go below zero.
  void ShowSystemCursor(uint32_t flag) override { m_CursorCount += flag ? 1 : -1; }
  uint32_t LoadBattleResources() override { return 0; }
  uint32_t BuildBeforeUnits() override { return 0; }
  uint32_t BuildAfterUnits() override { return 0; }
  void UpdateRadar() override {}
  void UpdateUnitPanel() override {}
  void SetCamera(const float*, const float*) override {}
  void QueueUnitName(const char*, float, float) override {}
  void SetHoldSign(uint32_t shown, uint32_t) override { m_HoldSign = shown; }

  // ---- Panels ----
  void StatusPanelSetup(uint32_t, int32_t, uint32_t, float, float, float, uint32_t, uint32_t) override {}
  void StatusPanelLoadFace(uint32_t, uint32_t) override {}
  void StatusPanelShow(uint32_t) override {}
  uint32_t StatusPanelFrameMove() override { return 0; }
  // Keeps the latest state for each slot; earlier ones are overwritten.
  void UnitPanelSetSlotState(uint32_t slot, uint32_t state) override { m_SlotStates[slot] = state; }
  void OrganizeShowTwoUnits(UnitRecord*, UnitRecord*) override { ++m_OrganizeShown; }
  void OrganizeSetActive(uint32_t) override {}
  // The countdown moves here and not in OrganizeIsRunning, so that one can be polled freely,
  // unlike IsScriptRunning.
  void OrganizeFrameMove() override {
    if (m_OrganizeLeft > 0) --m_OrganizeLeft;
  }
  uint32_t OrganizeIsRunning() override { return m_OrganizeLeft > 0; }
  uint32_t OrganizeChanged() override { return m_OrganizeChanged; }

  // ---- Epithets and sink hooks (on the real base) ----
  void RaiseEpithetEvent(uint32_t event) override {
    // Lists only the events raised through this host. Those that m_Base raises by itself inside a
    // sink hook do not pass through here.
    m_Epithets.push_back(event);
    m_Base.RaiseEpithetEvent(event);
  }
  void OnOwnShipSunk(CharaWork* captain) override {
    ++m_OwnSunk;
    m_Base.OnOwnShipSunk(captain);
  }
  void OnEnemyShipSunk() override {
    ++m_EnemySunk;
    m_Base.OnEnemyShipSunk();
  }
  void RequestScene(uint32_t id) override { m_Requests.push_back(id); }

  // ---- Input: keys held now and the ones pressed this frame ----
  uint32_t KeyPressed(uint8_t key) override { return m_Pressed.count(key) ? 1 : 0; }
  // A key pressed this frame also counts as down, so a test need not add it to m_Held as well.
  uint32_t KeyDown(uint8_t key) override { return m_Held.count(key) || m_Pressed.count(key) ? 1 : 0; }
  uint32_t MouseButtonPressed(uint32_t button) override { return m_MousePressed.count(button) ? 1 : 0; }
  uint32_t IsDecisionKey() override { return m_Decision; }
  void GetMousePos(int32_t* x, int32_t* y) override {
    *x = m_MouseX;
    *y = m_MouseY;
  }
  void SetMousePos(int32_t x, int32_t y) override {
    m_MouseX = x;
    m_MouseY = y;
  }
  void Trace(const char* text) override { m_Traces.push_back(text); }
  // Shares m_Traces with Trace, so the list alone does not tell errors from traces.
  void Error(const char* text) override { m_Traces.push_back(text); }
  // Presses last one frame.
  void EndFrame() {
    // m_Held is left as it is: a held key stays down until the test takes it out.
    m_Pressed.clear();
    m_MousePressed.clear();
    m_Decision = 0;
  }

  SceneBase m_Base;
  uint32_t m_State = 1;
  bool m_Scripted = false;
  std::vector<int32_t> m_Draws;
  size_t m_Next = 0;
  uint64_t m_TotalDraws = 0;
  int32_t m_ScriptFrames = 1, m_ScriptLeft = 0;
  std::vector<std::string> m_Scripts;
  std::map<uint32_t, uint32_t> m_Vars;
  uint32_t m_AutoAdvance = 0;
  std::vector<uint32_t> m_Sounds, m_Music, m_Fades, m_Epithets, m_Requests;
  int32_t m_FadeFrames = 0, m_FadeLeft = 0;
  std::vector<std::string> m_Clips, m_Traces;
  uint32_t m_MenuOpen = 0;
  uint32_t m_Settings[4] = {0, 0, 0, 1};
  int32_t m_CursorCount = 0;
  uint32_t m_HoldSign = 0;
  std::map<uint32_t, uint32_t> m_SlotStates;
  uint32_t m_OrganizeShown = 0, m_OrganizeChanged = 0;
  int32_t m_OrganizeLeft = 0;
  uint32_t m_OwnSunk = 0, m_EnemySunk = 0;
  std::set<uint8_t> m_Pressed, m_Held;
  std::set<uint32_t> m_MousePressed;
  uint32_t m_Decision = 0;
  int32_t m_MouseX = 0, m_MouseY = 0;
};
