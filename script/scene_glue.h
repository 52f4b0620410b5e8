// The flat glue through which script commands reach the current scene's
// story layers, the sound and the movies. Each ORB_ function answers 1
// for success (or the value asked for) and 0 for failure; a fade flag of
// 0 means a duration of 0.
//
// The layer operations go through a StoryTarget: by default the layers
// of the application's current scene (the scene layer installs that
// default); tests install a recording one.
#pragma once
#include <cstdint>

class StoryTarget {
public:
  virtual ~StoryTarget() = default;
  // Background.
  virtual uint32_t LoadBG(const char* name) = 0;
  virtual uint32_t FadeInBG(uint32_t ms) = 0;
  virtual uint32_t FadeOutBG(uint32_t ms) = 0;
  virtual uint32_t IsBGBusy() = 0;
  virtual uint32_t SetBGPos(int32_t x, int32_t y) = 0;
  virtual uint32_t ScrollBG(int32_t x, int32_t y, uint32_t ms) = 0;
  virtual uint32_t IsBGScrolling() = 0;
  // Characters, layers 0..2 at places 0..2.
  virtual uint32_t LoadChara(uint32_t layer, const char* name, uint32_t place) = 0;
  virtual uint32_t ShowChara(uint32_t layer, uint32_t ms) = 0;
  virtual uint32_t HideChara(uint32_t layer, uint32_t ms) = 0;
  virtual uint32_t ShowAllCharas(uint32_t ms) = 0;
  virtual uint32_t HideAllCharas(uint32_t ms) = 0;
  virtual uint32_t MoveChara(uint32_t layer, uint32_t place, uint32_t ms) = 0;
  virtual uint32_t IsCharaBusy() = 0;
  // Screen effects.
  virtual uint32_t StartColourFade(uint32_t r, uint32_t g, uint32_t b, uint32_t toColour, uint32_t ms) = 0;
  virtual uint32_t IsColourFading() = 0;
  virtual uint32_t StartQuake(float amplitude, uint32_t axes, uint32_t ms) = 0;
  virtual uint32_t IsQuaking() = 0;
  virtual uint32_t StartPulse(uint32_t r, uint32_t g, uint32_t b, uint32_t ms) = 0;
  virtual uint32_t StopPulse() = 0;
  // Clips 0 and 1.
  virtual uint32_t ShowClip(uint32_t clip, const char* name) = 0;
  virtual uint32_t CloseClip(uint32_t clip) = 0;
  virtual uint32_t IsClipBusy(uint32_t clip) = 0;
  // Message window.
  virtual uint32_t OpenWindow(uint32_t frameType) = 0;
  virtual uint32_t CloseWindow() = 0;
  virtual uint32_t IsWindowAnimating() = 0;
  virtual uint32_t SetLayout(uint32_t x, uint32_t y) = 0;
  virtual uint32_t ShowMessage(const char* text, uint32_t line) = 0;
  virtual uint32_t ClearText() = 0;
  virtual uint32_t WaitAdvance(uint32_t force) = 0;
  virtual uint32_t ShowChoices(const char* const labels[3], const uint32_t costs[3], uint32_t count) = 0;
  // 0 while a choice runs, else the chosen index + 1.
  virtual uint32_t GetChoice() = 0;
  virtual uint32_t SetAutoAdvance(uint32_t on) = 0;
  virtual uint32_t StartFundsRoll() = 0;
  // Face window: by name, or by face-table index when name is null.
  virtual uint32_t LoadFace(const char* name, int32_t index) = 0;
  virtual uint32_t ClearFace() = 0;
  virtual uint32_t HideFace() = 0;
  virtual uint32_t SetFaceNoise(uint32_t level) = 0;
  // The scene base's wait.
  virtual uint32_t StartWait(uint32_t ms) = 0;
  virtual uint32_t WaitOrKey() = 0;
  // Game setting 1: skip messages already read.
  virtual uint32_t SkipReadMessages() = 0;
  // The strategic map's hex blink.
  virtual uint32_t SetHexBlink(uint32_t x, uint32_t y, uint32_t on) = 0;
  virtual uint32_t SetAllHexBlink(uint32_t on) = 0;
  // The backlog: pages shown again at once, in grey; a right click (a new
  // press of mouse button 1) returns to the newest page.
  virtual uint32_t SetBacklogMode(uint32_t) { return 0; }
  virtual uint32_t BacklogReturnPressed() { return 0; }
};

// Null goes back to the default target.
void SetStoryTarget(StoryTarget* target);
// The default target, set by the scene layer; before it is set (no scene
// was ever made) every action fails and every query reads idle.
void SetDefaultStoryTarget(StoryTarget* target);
StoryTarget& CurrentStoryTarget();

// ---- Background ----
uint32_t ORB_LoadBG(const char* picture);
uint32_t ORB_ShowBG(uint32_t fade, uint32_t ms);
uint32_t ORB_HideBG(uint32_t fade, uint32_t ms);
uint32_t ORB_IsBGIdle();
uint32_t ORB_SetBGPos(int32_t x, int32_t y);
uint32_t ORB_ScrollBG(int32_t x, int32_t y, uint32_t ms);
uint32_t ORB_IsBGScrollIdle();
// ---- Characters ----
uint32_t ORB_LoadChara(uint32_t layer, const char* picture, uint32_t place);
uint32_t ORB_ShowChara(uint32_t layer, uint32_t fade, uint32_t ms);
uint32_t ORB_HideChara(uint32_t layer, uint32_t fade, uint32_t ms);
uint32_t ORB_ShowAllCharas(uint32_t fade, uint32_t ms);
uint32_t ORB_HideAllCharas(uint32_t fade, uint32_t ms);
uint32_t ORB_MoveChara(uint32_t layer, uint32_t place, uint32_t ms);
uint32_t ORB_IsCharaIdle();
// ---- Effects ----
// 1/2 to / from black, 3/4 to / from white, 5/6 quake on x / y.
uint32_t ORB_StartScreenEffect(uint32_t kind, uint32_t ms);
uint32_t ORB_IsScreenEffectIdle();
uint32_t ORB_StartPulse(uint32_t unused, uint32_t ms);
uint32_t ORB_StopPulse();
// ---- Clips ----
uint32_t ORB_ShowClip(const char* name);
uint32_t ORB_CloseClip();
uint32_t ORB_IsClipIdle();
uint32_t ORB_ShowSecondClip(const char* name);
uint32_t ORB_CloseSecondClip();
uint32_t ORB_IsSecondClipIdle();
// ---- Message window ----
uint32_t ORB_OpenMessageWindow(uint32_t frameType);
uint32_t ORB_SetMessageWindow(uint32_t open);
uint32_t ORB_CloseMessageWindow();
uint32_t ORB_IsMessageWindowIdle();
uint32_t ORB_SetMessageLayout(uint32_t x, uint32_t y);
uint32_t ORB_ShowMessage(const char* text, uint32_t line);
uint32_t ORB_ClearMessage();
uint32_t ORB_ResetMessage();
uint32_t ORB_WaitMessageAdvance();
uint32_t ORB_ShowChoices(const char* const labels[3], const uint32_t costs[3], uint32_t count);
uint32_t ORB_GetChoice();
uint32_t ORB_EnableAutoAdvance();
uint32_t ORB_DisableAutoAdvance();
// ---- Face ----
// A text shorter than 3 characters is a face-table index in decimal.
uint32_t ORB_LoadFace(const char* text);
uint32_t ORB_ClearFace();
uint32_t ORB_SetFaceNoise(uint32_t level);
// ---- Wait ----
uint32_t ORB_StartWait(uint32_t ms);
uint32_t ORB_WaitOrKey();
// ---- Sound ----
uint32_t ORB_PlayBGM(uint32_t number, uint32_t loop);
uint32_t ORB_PlayBGMFadeIn(uint32_t number, uint32_t ms, uint32_t loop);
uint32_t ORB_StopBGM(uint32_t ms);
uint32_t ORB_IsBGMStopped();
uint32_t ORB_SetMixerVolume(uint32_t percent, uint32_t ms);
uint32_t ORB_PlaySE(uint32_t index);
uint32_t ORB_StopSE(uint32_t ms);
uint32_t ORB_IsSEStopped();
uint32_t ORB_PlayLoopSE(uint32_t index);
uint32_t ORB_StopLoopSE(uint32_t ms);
// ---- Movies ----
uint32_t ORB_PlayMovie(const char* name);
uint32_t ORB_PlayMovieAlt(const char* name);
uint32_t ORB_IsMovieDone();
uint32_t ORB_StopMovie();
uint32_t ORB_EndMovie();
// ---- Hex blink ----
uint32_t ORB_StartHexBlink(uint32_t x, uint32_t y);
uint32_t ORB_StopHexBlink(uint32_t x, uint32_t y);
uint32_t ORB_StopAllHexBlink();
// ---- List choice service (program 37, scenario 45-47) ----
uint32_t ORB_StartListChoice(const char* const* labels, uint32_t count);
uint32_t ORB_PollListChoice();
// ---- Notifications ----
void ORB_OnMessagePageEnd();
void ORB_OnScriptEvent(uint32_t kind, uint32_t offset);
