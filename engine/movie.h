// The movie player: one movie at a time, shown over the game while the
// application holds its own rendering back. Play and stop are requests;
// the per-frame update carries them out over several frames, and only
// after the application has acknowledged the state change, so that the
// game stops presenting before the movie shows and starts again as it
// hides. While the movie shows, the update presents its picture over the
// last game frame at the placement rectangle.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/movie_graph.h"

namespace plat {
class Window;
class Device;
}  // namespace plat

enum : uint8_t {
  NQ_DSHOW_VW_TYPE_NORMAL = 0,  // at m_Rect's left, top, in the movie's size
  NQ_DSHOW_VW_TYPE_CLIENT = 1,  // the whole client area
  NQ_DSHOW_VW_TYPE_FREE = 2,    // at m_Rect's left, top, m_Rect's right, bottom as the size
  NQ_DSHOW_VW_TYPE_CENTER = 3,  // centred in the client area, in the movie's size
};

// Player states.
enum : uint8_t {
  kMovieNotInitialised = 0,
  kMovieLoadFailed = 1,
  kMovieInitialised = 2,
  kMovieLoading = 3,
  kMovieLoaded = 4,
  kMoviePlaying = 5,
  kMovieStopping = 6,
  kMoviePaused = 7,
};

constexpr uint32_t kMovieNotifyMsg = 0x8001;

struct MovieRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class NQ_CDShow {
public:
  NQ_CDShow();
  ~NQ_CDShow();
  NQ_CDShow(const NQ_CDShow&) = delete;
  NQ_CDShow& operator=(const NQ_CDShow&) = delete;

  // Results: 0 success, 1 nothing to do, 0x80004005 failure.
  uint32_t Init(plat::Window* owner, uint32_t notifyMessage);
  uint32_t Release();
  uint32_t MsgProc(plat::Window* window, uint32_t msg, uint64_t wParam, int64_t lParam);
  uint32_t Load(const char* path);
  uint32_t Play();
  uint32_t Stop();
  uint32_t Pause();
  uint32_t Update();
  uint32_t SetPosition(int32_t x, int32_t y);
  void SetPlacementType(uint8_t type) { m_PlacementType = type; }
  void SetSize(int32_t width, int32_t height);
  void ResetLoopCount() { m_LoopCount = 0; }
  void SetLoopCount(uint8_t count) { m_LoopCount = count; }
  void SetLoopLimit(uint8_t limit) { m_LoopLimit = limit; }
  // The device the picture is presented on; null: the application's.
  void SetDevice(plat::Device* device) { m_pDevice = device; }

  // Where the movie shows (800 x 600 coordinates), while it shows.
  struct Placement {
    int32_t x = 0, y = 0, w = 0, h = 0;
  };
  const Placement& VideoPlacement() const { return m_Window; }
  bool IsVideoShown() const { return m_bWindowShown; }
  MovieGraph* Graph() const { return m_pGraph.get(); }

  // The graph stands for the filter graph and all its interfaces.
  std::unique_ptr<MovieGraph> m_pGraph;
  plat::Window* m_hOwner = nullptr;
  uint8_t m_State = kMovieNotInitialised;
  uint32_t m_bBusy = 0;
  uint8_t m_Step = 0;
  uint32_t m_bStateChanged = 0;
  MovieRect m_Rect;
  int32_t m_VideoWidth = 0, m_VideoHeight = 0;
  uint8_t m_LoopCount = 0;
  uint8_t m_LoopLimit = 1;
  uint8_t m_PlacementType = NQ_DSHOW_VW_TYPE_CENTER;
  uint32_t m_bAutoPaused = 0;
  uint32_t m_bOwnerSet = 0;
  uint32_t m_bReleased = 0;
  uint32_t m_StopTime = 0;

private:
  void PlaceVideo();
  void ReleaseGraph();
  void ShowVideo(bool show);
  void DrawPicture();
  plat::Device* PresentDevice() const;

  uint32_t m_NotifyMessage = kMovieNotifyMsg;
  plat::Device* m_pDevice = nullptr;
  bool m_bWindowShown = false;
  Placement m_Window;
  uint32_t m_DrawnSerial = 0;
  bool m_bRedraw = false;
};

// The process's player, made at program start. Tests may put their own
// in (null: no player, and every function below answers 0).
NQ_CDShow* NQ_GetMovie();
void NQ_SetMovie(NQ_CDShow* player);

bool NQ_InitMovie(plat::Window* window, uint32_t notifyMessage);
bool NQ_ReleaseMovie();
bool NQ_MovieMsgProc(plat::Window* window, uint32_t msg, uint64_t wParam, int64_t lParam);
bool NQ_LoadMovie(const char* path);
bool NQ_PlayMovie();
bool NQ_StopMovie();
bool NQ_PauseMovie();
uint32_t NQ_IsMovieStateChanged();
uint8_t NQ_GetMovieState();
bool NQ_AckMovieState();
bool NQ_UpdateMovie();
uint32_t NQ_IsMovieBusy();
uint32_t NQ_IsMoviePlaying();
bool NQ_SetMoviePosition(int32_t x, int32_t y);
// The device the player presents on; null (the default) uses the
// application's device.
bool NQ_SetMovieDevice(plat::Device* device);
