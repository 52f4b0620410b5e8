// Handlers that programs share with scenarios, and the glue through which
// commands reach the current scene, the sound and the campaign data.
// Glue functions turn a failure into 0 and success into 1.
#pragma once
#include <cstdint>

// ---- Message paging (scenario side) ----
// Line index 0, backlog count 0, every character layer hidden at once.
void ResetMessagePaging();
uint32_t ScnMessage();    // scenario 1, program 32
uint32_t ScnWaitPage();   // scenario 2, program 33
uint32_t ScnClearPage();  // scenario 3, program 31

// ---- Scenario flow and variables (shared with the program side) ----
uint32_t ScnEnd();             // 0: system flags and history written, mode 0
uint32_t ScnEndKeepHistory();  // 48: system flags written, mode 0
uint32_t ScnSetFlag();         // 5
uint32_t ScnLet();             // 6: a failure is ignored
uint32_t ScnJumpIfFlag();      // 7
uint32_t ScnJumpIf();          // 8
uint32_t ScnJump();            // 50
uint32_t ScnRandom();          // 54
uint32_t ScnNothing();         // 27, 49
uint32_t CmdPageSetup();       // program 48, scenario 52
uint32_t CmdMessageLayout();   // program 23, scenario 53

// ---- Game commands shared with programs (0x40-0x45 there) ----
uint32_t GameCmdStageIs();       // scenario 0x54
uint32_t GameCmdPartner();       // scenario 0x6D
uint32_t GameCmdEventCounter();  // scenario 0x74
uint32_t GameCmdCharaStat();     // scenario 0x66
uint32_t GameCmdCharaPresent();  // scenario 0x5C
uint32_t ORB_AreCharasTogether(uint32_t a, uint32_t b);

// ---- Scene glue ----
uint32_t ORB_LoadBG(const char* picture);
uint32_t ORB_ShowBG(uint32_t fade, uint32_t ms);
uint32_t ORB_IsBGIdle();
uint32_t ORB_SetMessageLayout(uint32_t x, uint32_t y);
uint32_t ORB_ClearMessage();
uint32_t ORB_StartWait(uint32_t ms);
uint32_t ORB_WaitOrKey();
uint32_t ORB_StartScreenEffect(uint32_t kind, uint32_t ms);
uint32_t ORB_IsScreenEffectIdle();
uint32_t ORB_PlayBGM(uint32_t number, uint32_t loop);
uint32_t ORB_StopBGM(uint32_t ms);
uint32_t ORB_IsBGMStopped();
uint32_t ORB_PlaySE(uint32_t index);
// List choice service: rows are handed over, then polled (0 none yet,
// else the chosen row counted from 1).
uint32_t ORB_StartListChoice(const char* const* labels, uint32_t count);
uint32_t ORB_PollListChoice();
void ORB_OnMessagePageEnd();
void ORB_OnScriptEvent(uint32_t kind, uint32_t offset);
