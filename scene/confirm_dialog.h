// The yes/no or message box of every scene: a 320 x 83 panel in the middle
// of the screen that fades in with one or two picture buttons, while up to
// three lines of text (each with a small line above it) appear in the
// scene's message window beside a speaker's face. A screen opens it and
// polls GetResult each frame: 0 yes or OK, 1 no, -1 cancelled.
#pragma once
#include <cstdint>

#include "ui/button.h"

class GraphicsSystem;
class SceneBase;
class Sprite;
namespace plat { class Device; }

enum : uint32_t {
  kDialogBuild = 0, kDialogIdle = 1, kDialogBegin = 2, kDialogText = 3, kDialogButtons = 4, kDialogInput = 5,
  kDialogClickWait = 6, kDialogFadeOutStart = 7, kDialogFadingOut = 8, kDialogFinish = 9,
};
// 0: buttons 3 and 1; 1: button 2 alone; 2: buttons 0 and 1.
enum : uint32_t { kDialogYesNo = 0, kDialogOk = 1, kDialogYesNoAlt = 2 };
constexpr uint32_t kDialogSheet = 8;
constexpr uint32_t kDialogLines = 6;
constexpr uint32_t kDialogLineSize = 100;
constexpr uint32_t kDialogFadeMs = 250;

// What the dialog asks of the scene's message window and face window: by
// default the scene's own windows (a missing one is skipped); tests put a
// recorder in their place.
struct DialogTalk {
  void (*openWindow)(SceneBase* scene, uint32_t frameType);
  void (*setLine)(SceneBase* scene, uint32_t line, uint32_t font, float x, float y, uint32_t fadeSpeed);
  void (*showAllText)(SceneBase* scene);
  void (*clearText)(SceneBase* scene);
  void (*closeWindow)(SceneBase* scene);
  void (*setFaceNoise)(SceneBase* scene, uint32_t level);
  void (*loadFace)(SceneBase* scene, uint32_t tableEntry);
  void (*showFace)(SceneBase* scene, uint32_t show);
};
// Null goes back to the scene's own windows.
void SetDialogTalk(const DialogTalk* talk);

class ConfirmDialog {
public:
  enum FadeMode : uint32_t { kStill = 0, kFadeIn = 1, kFadeOut = 2 };

  explicit ConfirmDialog(GraphicsSystem* owner) : m_pOwner(owner) {}
  ~ConfirmDialog();
  ConfirmDialog(const ConfirmDialog&) = delete;
  ConfirmDialog& operator=(const ConfirmDialog&) = delete;

  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();

  // 1 opened, 0 refused (while open, or values out of range). Text -1
  // lines set by the caller, 0 none, 1 the built-in overwrite question.
  uint32_t Open(uint32_t mode, uint32_t face, int32_t text, uint32_t fadeMs);
  uint32_t Open3(uint32_t mode, uint32_t face, const char* a, const char* b, const char* c, uint32_t fadeMs);
  uint32_t Open6(uint32_t mode, uint32_t face, const char* const lines[kDialogLines], uint32_t fadeMs);
  bool OpenBlank(uint32_t mode, uint32_t fadeMs);
  // True while open (result -1); false once finished, with the last result.
  bool GetResult(int32_t* result) const;
  // 1 when not open; else 0, and the opening fades out to result -1.
  uint32_t Cancel(uint32_t fadeMs);
  // The panel's top-left for the next opening only; refused while open.
  bool SetPosition(float x, float y);

  uint32_t IsOpen() const { return m_bOpen; }
  uint32_t State() const { return m_State; }
  const char* Line(uint32_t i) const { return m_szLine[i < kDialogLines ? i : 0]; }
  Button* DialogButton(uint32_t i) const { return i < 4 ? m_pButton[i] : nullptr; }
  Sprite* PanelSprite() const { return m_pPanel; }

  uint32_t Build();

  GraphicsSystem* m_pOwner = nullptr;
  uint32_t m_State = kDialogBuild;
  uint32_t m_Mode = 0;
  uint32_t m_Face = 0;
  int32_t m_Text = 0;
  char m_szLine[kDialogLines][kDialogLineSize] = {};
  uint32_t m_bOpen = 0;
  uint32_t m_bCancellable = 1;
  uint32_t m_bFading = 0;
  uint32_t m_bSavedMenuFlag = 0;
  uint32_t m_FadeStart = 0;
  uint32_t m_FadeDuration = 0;
  uint32_t m_FadeTime = kDialogFadeMs;
  uint32_t m_bTextComplete = 0;
  int32_t m_Pick = -1;
  int32_t m_Result = -1;
  uint32_t m_bPositionGiven = 0;
  float m_PosX = 0, m_PosY = 0;
  uint32_t m_bCursorOnRefuse = 0;
  Sprite* m_pPanel = nullptr;
  uint32_t m_PanelFade = kStill;
  Button* m_pButton[4] = {};

private:
  bool HasText() const { return m_Text != 0; }
  void PutCursorOn(uint32_t button);
  void StepFade();
};

ConfirmDialog* CreateConfirmDialog(GraphicsSystem* owner);
void DestroyConfirmDialog(ConfirmDialog* dialog);
