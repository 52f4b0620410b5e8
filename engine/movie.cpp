/*
 * Plays one movie through a MovieGraph, driven by a state machine held in m_State and m_Step. Load
 * builds the graph and works out the placement; Play and Stop record a request, and Update carries
 * it out step by step. Step 0 of both waits until m_bStateChanged is cleared, which
 * NQ_AckMovieState does. MsgProc takes the window messages and handles pausing on deactivation,
 * looping and the end of the movie. The NQ_ functions at the end forward to the player in g_pMovie
 * and tolerate a null one.
 */
#include "engine/movie.h"

#include <cstring>

#include "engine/app_device.h"
#include "engine/nq_diag.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "platform/sjis.h"
#include "platform/window.h"

namespace {

constexpr uint32_t kOk = 0;
constexpr uint32_t kFalse = 1;
using plat::kFail;
constexpr uint32_t kMsgDestroy = 0x0002;
constexpr size_t kMaxPath = 260;  // the path is converted into a buffer of this many characters
constexpr uint32_t kStopDelayMs = 100;

// Tests the top bit alone, so kOk and kFalse both pass and 0x80004005 does not.
bool Ok(uint32_t hr) { return (hr & 0x80000000u) == 0; }

// Made at program start and never destroyed: the application releases it
// (NQ_ReleaseMovie) while the sound it may hold still exists.
NQ_CDShow* g_pMovie = new NQ_CDShow;

}  // namespace

NQ_CDShow::NQ_CDShow() = default;

NQ_CDShow::~NQ_CDShow() { Release(); }

uint32_t NQ_CDShow::Init(plat::Window* owner, uint32_t notifyMessage) {
  m_hOwner = owner;
  m_NotifyMessage = notifyMessage;
  m_State = kMovieInitialised;
  return kOk;
}

void NQ_CDShow::ReleaseGraph() {
  ShowVideo(false);
  m_pGraph.reset();
}

void NQ_CDShow::ShowVideo(bool show) {
  if (show && !m_bWindowShown) {
    // Coming out of hiding forgets the last serial, so the current picture is presented even if no
    // newer one exists.
    m_DrawnSerial = 0;
    m_bRedraw = true;
  }
  m_bWindowShown = show;
}

uint32_t NQ_CDShow::Release() {
  // The destructor calls Release too, so a second call must do nothing.
  if (m_bReleased) return kFalse;
  if (m_bOwnerSet) ShowVideo(false);
  m_pGraph.reset();
  m_bReleased = 1;
  return kOk;
}

uint32_t NQ_CDShow::Load(const char* path) {
  m_State = kMovieLoading;
  m_bBusy = 1;
  // The old movie goes before the path is checked, so a failed load leaves no movie at all.
  ReleaseGraph();
  // A path of 259 characters passes and one of 260 fails, which leaves room for the terminator.
  if (!path || std::strlen(path) >= kMaxPath) {
    NQ_ErrorMessage("%s", plat::SJ("[DShowError_Load] フィルタ･グラフの作成に失敗。"));
    m_State = kMovieLoadFailed;
    m_bBusy = 0;
    return kFail;
  }
  MovieGraphParams params;
  params.notifyWindow = m_hOwner;
  params.notifyMsg = m_NotifyMessage;
  m_pGraph = NQ_GetMovieGraphFactory()(path, params);
  if (!m_pGraph || m_pGraph->VideoWidth() <= 0 || m_pGraph->VideoHeight() <= 0) {
    NQ_ErrorMessage("%s", plat::SJ("[DShowError_Load] フィルタ･グラフの作成に失敗。"));
    m_pGraph.reset();
    m_State = kMovieLoadFailed;
    m_bBusy = 0;
    return kFail;
  }
  // The picture is shown over the owner only once playing starts.
  m_bOwnerSet = 1;
  m_bWindowShown = false;
  m_VideoWidth = m_pGraph->VideoWidth();
  m_VideoHeight = m_pGraph->VideoHeight();
  NQ_MovieTrace("[NQ_CDShow] Load() Call SetAutomaticVideoWindowPositionAndSize()");
  PlaceVideo();
  m_State = kMovieLoaded;
  m_bBusy = 0;
  return kOk;
}

// Turns the placement type, m_Rect and the video size into m_Window, the rectangle DrawPicture
// presents to. The right and bottom of m_Rect carry a width and height, not edges.
void NQ_CDShow::PlaceVideo() {
  const int32_t clientW = plat::kLogicalWidth, clientH = plat::kLogicalHeight;
  switch (m_PlacementType) {
    case NQ_DSHOW_VW_TYPE_CLIENT:
      m_Rect = {0, 0, clientW, clientH};
      m_Window = {m_Rect.left, m_Rect.top, m_Rect.right, m_Rect.bottom};
      NQ_MovieTrace("[NQ_CDShow][NQ_DSHOW_VW_TYPE_CLIENT] m_Rect.left(%d) m_Rect.top(%d) m_Rect.right(%d) m_Rect.bottom(%d)",
                    m_Rect.left, m_Rect.top, m_Rect.right, m_Rect.bottom);
      break;
    case NQ_DSHOW_VW_TYPE_FREE:
      m_Window = {m_Rect.left, m_Rect.top, m_Rect.right, m_Rect.bottom};
      NQ_MovieTrace("[NQ_CDShow][NQ_DSHOW_VW_TYPE_FREE] m_Rect.left(%d) m_Rect.top(%d) m_Rect.right(%d) m_Rect.bottom(%d)",
                    m_Rect.left, m_Rect.top, m_Rect.right, m_Rect.bottom);
      break;
    case NQ_DSHOW_VW_TYPE_CENTER:
      // In an 800 x 600 area a 640 x 480 movie lands at (80, 60); one 1024 wide would start at
      // -112.
      m_Rect.left = (clientW - m_VideoWidth) / 2;
      m_Rect.top = (clientH - m_VideoHeight) / 2;
      m_Window = {m_Rect.left, m_Rect.top, m_VideoWidth, m_VideoHeight};
      NQ_MovieTrace("[NQ_CDShow][NQ_DSHOW_VW_TYPE_CENTER] left(%d) top(%d) right(%d) bottom(%d)", 0, 0, clientW,
                    clientH);
      break;
    case NQ_DSHOW_VW_TYPE_NORMAL:
    default:
      m_Window = {m_Rect.left, m_Rect.top, m_VideoWidth, m_VideoHeight};
      NQ_MovieTrace("[NQ_CDShow][NQ_DSHOW_VW_TYPE_NORMAL] m_Rect.left(%d) m_Rect.top(%d) m_Rect.right(%d) m_Rect.bottom(%d)",
                    m_Rect.left, m_Rect.top, m_Rect.right, m_Rect.bottom);
      break;
  }
  // The rectangle may have changed, so the same picture has to be presented again.
  m_bRedraw = true;
}

uint32_t NQ_CDShow::Play() {
  // A stopped movie needs a new Load before it can play: its state stays kMovieStopping and its
  // graph is released.
  if (m_State != kMovieLoaded && m_State != kMoviePaused) return kFail;
  m_bBusy = 1;
  m_State = kMoviePlaying;
  m_Step = 0;
  // Raised for a resume from pause as well, so that too waits for an acknowledgement.
  m_bStateChanged = 1;
  return kOk;
}

uint32_t NQ_CDShow::Stop() {
  if (m_State != kMoviePlaying && m_State != kMoviePaused) return kFail;
  m_bBusy = 1;
  m_State = kMovieStopping;
  if (m_pGraph) m_pGraph->Pause();  // the picture freezes at once
  m_Step = 0;
  m_bStateChanged = 1;
  return kOk;
}

uint32_t NQ_CDShow::Pause() {
  if (m_State != kMoviePlaying) return kFail;
  m_State = kMoviePaused;
  if (m_pGraph) m_pGraph->Pause();
  // The picture stays shown and m_bStateChanged is not raised, so a pause needs no
  // acknowledgement.
  m_Step = 0;
  return kOk;
}

uint32_t NQ_CDShow::SetPosition(int32_t x, int32_t y) {
  // Replaces any earlier placement type. Without a graph the corner waits in m_Rect until Load
  // calls PlaceVideo.
  m_PlacementType = NQ_DSHOW_VW_TYPE_NORMAL;
  m_Rect.left = x;
  m_Rect.top = y;
  if (m_pGraph) PlaceVideo();
  return kOk;
}

// Takes effect at the next PlaceVideo, and only for NQ_DSHOW_VW_TYPE_FREE, the one type that takes
// its size from these fields.
void NQ_CDShow::SetSize(int32_t width, int32_t height) {
  m_Rect.right = width;
  m_Rect.bottom = height;
}

uint32_t NQ_CDShow::Update() {
  // The graph never blocks: "settled" is asked again next frame.
  if (m_pGraph) m_pGraph->Tick();
  switch (m_State) {
    case kMoviePlaying:
      // Step 0 runs the graph once acknowledged, step 1 shows the picture once the graph has
      // settled, and step 2 lasts while the movie plays.
      if (m_Step == 0) {
        if (!m_bStateChanged && (!m_pGraph || m_pGraph->IsSettled())) {
          if (m_pGraph) m_pGraph->Run();
          m_Step = 1;
        }
      } else if (m_Step == 1) {
        if (!m_pGraph || m_pGraph->IsSettled()) {
          ShowVideo(true);
          m_bBusy = 0;
          m_Step = 2;
        }
      }
      break;
    case kMovieStopping:
      // Step 0 hides the picture once acknowledged, step 1 waits 100 ms and stops the graph, step
      // 2 releases it once settled, and step 3 is idle.
      if (m_Step == 0) {
        if (!m_bStateChanged) {
          ShowVideo(false);
          m_StopTime = plat::ClockMs() + kStopDelayMs;
          m_Step = 1;
        }
      } else if (m_Step == 1) {
        // The signed difference survives a wrap of the 32-bit clock: with a stop time of 50 just
        // past the wrap, a clock of 0xFFFFFFF0 gives -66 and keeps waiting.
        if (int32_t(plat::ClockMs() - m_StopTime) >= 0) {
          if (m_pGraph) m_pGraph->Stop();
          m_Step = 2;
        }
      } else if (m_Step == 2) {
        if (!m_pGraph || m_pGraph->IsSettled()) {
          // Position, loop count and placement type return to their defaults for the next movie;
          // m_LoopLimit is kept.
          m_Rect = {};
          m_LoopCount = 0;
          m_bStateChanged = 0;
          m_PlacementType = NQ_DSHOW_VW_TYPE_CENTER;
          ReleaseGraph();
          m_bBusy = 0;
          m_Step = 3;
        }
      }
      break;
    default:
      break;
  }
  DrawPicture();
  return kOk;
}

plat::Device* NQ_CDShow::PresentDevice() const {
  if (m_pDevice) return m_pDevice;
  return AppDevice();
}

void NQ_CDShow::DrawPicture() {
  if (!m_bWindowShown || !m_pGraph) return;
  plat::Device* device = PresentDevice();
  if (!device) return;
  uint32_t serial = 0;
  const uint32_t* px = m_pGraph->LockPicture(&serial);
  if (px && serial != 0 && (serial != m_DrawnSerial || m_bRedraw)) {
    plat::HResult hr = device->PresentOverlay(px, uint32_t(m_VideoWidth), uint32_t(m_VideoHeight), m_Window.x,
                                              m_Window.y, m_Window.w, m_Window.h);
    // After a failed present both fields keep their values, so the next Update tries again.
    if (hr == plat::kOk) {
      m_DrawnSerial = serial;
      m_bRedraw = false;
    }
  }
  m_pGraph->UnlockPicture();
}

uint32_t NQ_CDShow::MsgProc(plat::Window*, uint32_t msg, uint64_t wParam, int64_t) {
  if (msg == plat::kMsgActivateApp) {
    if (wParam == 0) {
      // Pauses only a movie already on show (step 2). The mark keeps activation from resuming a
      // movie that the application paused itself.
      if (m_State == kMoviePlaying && m_Step > 1 && !m_bAutoPaused) {
        m_bAutoPaused = 1;
        Pause();
      }
    } else if (m_bAutoPaused && m_State == kMoviePaused) {
      m_bAutoPaused = 0;
      Play();
    }
  } else if (msg == kMsgDestroy) {
    if (m_pGraph) Release();
  } else if (msg == plat::kMsgSize) {
    if (m_pGraph) {
      NQ_MovieTrace("[NQ_CDShow] MsgProc() WM_SIZE Hit!! Call SetAutomaticVideoWindowPositionAndSize()");
      PlaceVideo();
    }
  } else if (msg == plat::kMsgPaint) {
    m_bRedraw = true;  // the game does not present while the movie shows
  } else if (msg == m_NotifyMessage && m_NotifyMessage != 0) {
    bool counted = false;
    int32_t code = 0;
    while (m_pGraph && m_pGraph->GetEvent(&code)) {
      if (code != MovieGraph::kEventComplete) continue;
      // Several completions drained by one message count as one loop.
      if (!counted) {
        ++m_LoopCount;
        counted = true;
      }
      // With the default limit of 1 the first completion stops the movie, as 1 < 1 fails; a limit
      // of 3 rewinds twice and stops at the third; 0 loops without end.
      if (m_LoopLimit == 0 || m_LoopCount < m_LoopLimit)
        m_pGraph->Rewind();
      else
        Stop();
    }
  }
  return kOk;
}

NQ_CDShow* NQ_GetMovie() { return g_pMovie; }
// The previous player is not deleted here.
void NQ_SetMovie(NQ_CDShow* player) { g_pMovie = player; }

bool NQ_InitMovie(plat::Window* window, uint32_t notifyMessage) {
  return g_pMovie && Ok(g_pMovie->Init(window, notifyMessage));
}
bool NQ_ReleaseMovie() {
  if (!g_pMovie) return false;
  g_pMovie->Release();
  return true;
}
bool NQ_MovieMsgProc(plat::Window* window, uint32_t msg, uint64_t wParam, int64_t lParam) {
  return g_pMovie && Ok(g_pMovie->MsgProc(window, msg, wParam, lParam));
}
bool NQ_LoadMovie(const char* path) { return g_pMovie && g_pMovie->Load(path) == kOk; }
bool NQ_PlayMovie() { return g_pMovie && g_pMovie->Play() == kOk; }
bool NQ_StopMovie() { return g_pMovie && g_pMovie->Stop() == kOk; }
bool NQ_PauseMovie() { return g_pMovie && g_pMovie->Pause() == kOk; }
uint32_t NQ_IsMovieStateChanged() { return g_pMovie ? g_pMovie->m_bStateChanged : 0; }
uint8_t NQ_GetMovieState() { return g_pMovie ? g_pMovie->m_State : 0; }
bool NQ_AckMovieState() {
  if (!g_pMovie) return false;
  g_pMovie->m_bStateChanged = 0;
  return true;
}
bool NQ_UpdateMovie() { return g_pMovie && Ok(g_pMovie->Update()); }
// Set while a load runs, from Play until the picture shows, and from Stop until the graph is
// released.
uint32_t NQ_IsMovieBusy() { return g_pMovie ? g_pMovie->m_bBusy : 0; }
// Stopping does not count, so the answer turns 0 as soon as Stop is accepted.
uint32_t NQ_IsMoviePlaying() {
  return g_pMovie && (g_pMovie->m_State == kMoviePlaying || g_pMovie->m_State == kMoviePaused) ? 1 : 0;
}
bool NQ_SetMoviePosition(int32_t x, int32_t y) { return g_pMovie && Ok(g_pMovie->SetPosition(x, y)); }
bool NQ_SetMovieDevice(plat::Device* device) {
  if (!g_pMovie) return false;
  g_pMovie->SetDevice(device);
  return true;
}
