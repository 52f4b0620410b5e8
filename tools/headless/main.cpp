// The headless driver: runs the real game in an installation folder with
// no display and no sound device, on a virtual clock of 1000/60 ms a
// frame, feeding scripted input and saving chosen frames as PNG.
//
//   varrow-headless [--dir FOLDER] [--frames N] [--events FILE]
//                   [--capture FRAME:FILE.png]... [--scene ID]
//                   [--load SLOT] [--save SLOT] [--dump SCENE:FILE]
//                   [--missing FILE]
//
// Event file: one event a line, "FRAME WHAT ...":
//   12 key down 0x1C      12 key up 0x1C        (DirectInput key codes)
//   30 mouse move 400 0   30 mouse down 0       30 mouse up 0
//   40 wheel -120         50 alt-f4             50 capture out.png
//   60 pick save/x.png    60 pick cancel        (the next file chooser's answer)
//   60 scene 8            (the current scene asks for scene 8)
// Events of frame N reach the game just before frame N's logic runs.
// A line "after scene ID [N]" starts a section: the frames of the lines
// that follow count from the frame on which scene ID was entered the Nth
// time (default 1); its frame-0 events reach the game before the next
// frame, its frame-0 captures show the entering frame. A section whose
// scene is never entered fails the run (exit 3). "after script NAME [N]"
// and "after script-end NAME [N]" count from the frame on which the Nth
// run of the story program NAME (as the game names it, any case) started
// or ended, so that a section survives longer pages before it.
// --missing FILE writes every archive member ("ARCHIVE MEMBER") and
// installation file outside save\ the run asked for and did not find.
// Every scene the game makes is printed to stdout as "FRAME scene ID"
// (frame 0 for those made at start-up).
// Exit code: the game's (0 after a normal end), 1 when start-up failed,
// 2 for bad arguments or a save slot --load refuses, 3 when an asked
// capture, the --save slot or the --dump file was not written, 4 when
// another run holds the installation folder and output was asked.
#include <SDL.h>
#include <png.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "platform/file_chooser.h"
#include "platform/files.h"
#include "platform/input_state.h"
#include "platform/instance_lock.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "scene/scene_base.h"
#include "tools/headless/slot_options.h"

namespace {

struct Event {
  std::string what;
  std::vector<std::string> args;
};

// Lines after "after scene ID [N]", placed once the scene is entered, or
// after "after script[-end] NAME [N]", placed once the program starts or
// ends.
struct Section {
  uint32_t scene = 0, nth = 1;
  std::string script;  // lower case; empty for a scene's section
  bool atEnd = false;
  std::vector<std::pair<uint32_t, Event>> events;
  std::vector<std::pair<uint32_t, std::string>> captures;
  bool placed = false;
};

bool WritePng(const std::string& path, const std::vector<uint32_t>& argb, int w, int h) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, uint32_t(w), uint32_t(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = argb[size_t(y) * size_t(w) + size_t(x)];
      row[size_t(x) * 3 + 0] = uint8_t(p >> 16);
      row[size_t(x) * 3 + 1] = uint8_t(p >> 8);
      row[size_t(x) * 3 + 2] = uint8_t(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

int ScancodeOfDik(int dik) {
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
    if (plat::DikFromScancode(sc) == dik) return sc;
  return -1;
}

class HeadlessApp : public GameApp {
public:
  std::map<uint32_t, std::vector<Event>> events;
  std::map<uint32_t, std::vector<std::string>> captures;
  uint32_t frameLimit = 120;
  uint32_t frame = 0;
  int mouseX = 0, mouseY = 0;
  bool failedCapture = false;
  std::set<uint32_t> captured;
  int saveSlot = -1;   // --save: the slot written when the run ends
  int dumpScene = -1;  // --dump: the scene whose leaving writes the GameData
  std::string dumpPath;
  bool failedWrite = false;

  uint32_t printedSerial = 0;
  std::vector<Section> sections;
  std::map<uint32_t, uint32_t> entered;  // scene id -> times entered

  // One line for each scene made since the last call.
  void PrintSwitches() {
    if (m_SceneSerial == printedSerial) return;
    printedSerial = m_SceneSerial;
    std::printf("%u scene %u\n", frame, m_SceneId);
    std::fflush(stdout);
    PlaceSections(m_SceneId, ++entered[m_SceneId]);
  }

  void PlaceSections(uint32_t scene, uint32_t nth) {
    for (Section& s : sections)
      if (!s.placed && s.script.empty() && s.scene == scene && s.nth == nth) Place(s);
  }

  // The story program of the current scene, watched once a frame: a
  // change of name, an end or a new scene ends the run of the old one.
  std::string running;                            // lower case; empty when none runs
  std::map<std::string, uint32_t> started, ended;  // program -> runs
  void WatchScript() {
    std::string now;
    if (m_pScene && m_pScene->IsScriptRequested())
      for (const char* c = m_pScene->RequestedScript(); *c; ++c) now += char(std::tolower(uint8_t(*c)));
    if (now == running && scriptScene == m_SceneSerial) return;
    if (!running.empty()) PlaceScriptSections(running, true, ++ended[running]);
    running = now;
    scriptScene = m_SceneSerial;
    if (!running.empty()) PlaceScriptSections(running, false, ++started[running]);
  }
  uint32_t scriptScene = 0;

  void PlaceScriptSections(const std::string& name, bool atEnd, uint32_t nth) {
    for (Section& s : sections)
      if (!s.placed && s.script == name && s.atEnd == atEnd && s.nth == nth) Place(s);
  }

  void Place(Section& s) {
    s.placed = true;
    // This frame's logic has run: its events wait for the next one.
    for (auto& [rel, e] : s.events) events[frame + (rel ? rel : 1)].push_back(e);
    for (auto& [rel, path] : s.captures) captures[frame + rel].push_back(path);
  }

  bool UnplacedSections() const {
    bool any = false;
    for (const Section& s : sections) {
      if (s.placed) continue;
      if (s.script.empty())
        std::fprintf(stderr, "varrow-headless: scene %u was not entered %u time(s); its section did not run\n",
                     s.scene, s.nth);
      else
        std::fprintf(stderr, "varrow-headless: program %s did not %s %u time(s); its section did not run\n",
                     s.script.c_str(), s.atEnd ? "end" : "start", s.nth);
      any = true;
    }
    return any;
  }

  uint32_t FrameMove() override { return StepFrame(); }

  // The state as the scene leaves it, before the next scene's start can
  // change it (the map turns its stored phase into its map start).
  void SceneLeaving(uint32_t id) override {
    if (dumpScene >= 0 && id == uint32_t(dumpScene)) DumpLiveData();
  }

  uint32_t FinalCleanup() override {
    // The live state is still whole here: the script engine goes below.
    if (dumpScene >= 0 && m_pScene && m_SceneId == uint32_t(dumpScene)) DumpLiveData();
    if (saveSlot >= 0 && !SaveLiveState(uint32_t(saveSlot), m_GameData)) {
      std::fprintf(stderr, "varrow-headless: cannot write save slot %d\n", saveSlot);
      failedWrite = true;
    }
    return GameApp::FinalCleanup();
  }

  void Shutdown() { Cleanup3DEnvironment(); }

  void DumpLiveData() {
    if (!DumpGameData(dumpPath, m_GameData)) {
      std::fprintf(stderr, "varrow-headless: cannot write the GameData to %s\n", dumpPath.c_str());
      failedWrite = true;
    }
  }

  uint32_t StepFrame() {
    ++frame;
    auto it = events.find(frame);
    if (it != events.end()) {
      for (const Event& e : it->second) {
        if (e.what == "scene" && !e.args.empty()) {
          // As the scene's own request would be: read after its frame.
          if (m_pScene) m_pScene->RequestScene(uint32_t(std::strtoul(e.args[0].c_str(), nullptr, 0)));
          continue;
        }
        Push(e);
      }
      // Deliver them now, as if they had arrived just before this frame.
      plat::Message msg;
      while (m_hWnd && m_hWnd->Peek(msg)) {
        if (msg.msg == plat::kMsgQuit) {
          m_hWnd->PostQuit(int(msg.wParam));
          break;
        }
        MsgProc(m_hWnd, msg.msg, msg.wParam, msg.lParam);
        if (!m_pd3dDevice) return 0;  // closed by an event
      }
    }
    uint32_t hr = GameApp::FrameMove();
    PrintSwitches();
    WatchScript();
    if (frame >= frameLimit && m_hWnd) m_hWnd->Post(plat::kMsgClose);
    return hr;
  }

  // After Present (or the movie's picture), so that capture N shows what
  // frame N put on screen.
  void FrameShown() override {
    auto it = captures.find(frame);
    if (it == captures.end() || !m_pd3dDevice) return;
    std::vector<uint32_t> pixels;
    for (const std::string& path : it->second) {
      if (!m_pd3dDevice->ReadPixels(pixels) || pixels.size() != 800u * 600u || !WritePng(path, pixels, 800, 600)) {
        std::fprintf(stderr, "varrow-headless: cannot capture frame %u to %s\n", frame, path.c_str());
        failedCapture = true;
      }
    }
    captured.insert(frame);
  }

  // Captures of frames the run never showed count as failed.
  bool MissedCaptures() const {
    bool missed = false;
    for (const auto& [f, paths] : captures) {
      if (captured.count(f)) continue;
      for (const std::string& p : paths)
        std::fprintf(stderr, "varrow-headless: frame %u was not shown, no capture %s\n", f, p.c_str());
      missed = true;
    }
    return missed;
  }

private:
  void Push(const Event& e) {
    SDL_Event ev{};
    auto num = [&](size_t i) { return i < e.args.size() ? int(std::strtol(e.args[i].c_str(), nullptr, 0)) : 0; };
    if (e.what == "key" && e.args.size() >= 2) {
      int sc = ScancodeOfDik(num(1));
      if (sc < 0) return;
      ev.type = e.args[0] == "down" ? SDL_KEYDOWN : SDL_KEYUP;
      ev.key.keysym.scancode = SDL_Scancode(sc);
      ev.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(sc));
      ev.key.state = ev.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    } else if (e.what == "mouse" && !e.args.empty() && e.args[0] == "move") {
      int x = num(1), y = num(2);
      ev.type = SDL_MOUSEMOTION;
      ev.motion.x = x;
      ev.motion.y = y;
      ev.motion.xrel = x - mouseX;
      ev.motion.yrel = y - mouseY;
      mouseX = x;
      mouseY = y;
    } else if (e.what == "mouse" && e.args.size() >= 2) {
      static const uint8_t kButtons[5] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
                                          SDL_BUTTON_X2};
      int b = num(1);
      if (b < 0 || b > 4) return;
      ev.type = e.args[0] == "down" ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      ev.button.button = kButtons[b];
      ev.button.x = mouseX;
      ev.button.y = mouseY;
    } else if (e.what == "wheel") {
      ev.type = SDL_MOUSEWHEEL;
      ev.wheel.y = num(0) / 120;
    } else if (e.what == "pick" && !e.args.empty()) {
      // The next file chooser's answer: a path, or "cancel".
      if (e.args[0] == "cancel") plat::QueueChooserCancel();
      else plat::QueueChooserPath(e.args[0]);
      return;
    } else if (e.what == "alt-f4") {
      m_hWnd->Post(plat::kMsgCommand, plat::kCmdExit);
      return;
    } else {
      return;
    }
    SDL_PushEvent(&ev);
  }
};

// A whole decimal number in [0, max]; false for anything else.
bool ParseCount(const std::string& text, uint32_t max, uint32_t& out) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  if (v > max) return false;
  out = uint32_t(v);
  return true;
}

bool ReadEvents(const std::string& path, HeadlessApp& app) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  Section* section = nullptr;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ss(line);
    std::string first;
    if (!(ss >> first)) continue;
    if (first == "after") {
      std::string word, id, nth;
      ss >> word >> id >> nth;
      if (!nth.empty() && nth[0] == '#') nth.clear();
      Section s;
      const bool script = word == "script" || word == "script-end";
      if (script) {
        for (char c : id) s.script += char(std::tolower(uint8_t(c)));
        s.atEnd = word == "script-end";
      }
      if ((!script && (word != "scene" || !ParseCount(id, 1000u, s.scene))) || (script && s.script.empty()) ||
          (!nth.empty() && !ParseCount(nth, 1000000u, s.nth)) || s.nth == 0) {
        std::fprintf(stderr, "varrow-headless: bad section line: %s\n", line.c_str());
        return false;
      }
      app.sections.push_back(std::move(s));
      section = &app.sections.back();
      continue;
    }
    ss.clear();
    ss.seekg(0);
    uint32_t frame = 0;
    Event e;
    if (!(ss >> frame >> e.what)) continue;
    if (e.what == "pick") {
      // The rest of the line is the path, spaces and all, up to a " #" comment.
      std::string rest;
      std::getline(ss >> std::ws, rest);
      size_t comment = rest.find(" #");
      if (comment != std::string::npos) rest.erase(comment);
      while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.pop_back();
      e.args.push_back(rest);
    } else {
      for (std::string a; ss >> a;) e.args.push_back(a);
    }
    if (section) {
      if (e.what == "capture" && !e.args.empty()) section->captures.push_back({frame, e.args[0]});
      else section->events.push_back({frame, e});
    } else if (e.what == "capture" && !e.args.empty()) {
      app.captures[frame].push_back(e.args[0]);
    } else {
      app.events[frame].push_back(e);
    }
  }
  return true;
}

struct Options {
  std::string dir, eventsPath;
  uint32_t frames = 120;
  int scene = -1;
  std::vector<std::pair<uint32_t, std::string>> captures;
  std::string loadSlot;  // --load: a slot number or a slot file
  int saveSlot = -1;
  int dumpScene = -1;
  std::string dumpPath;
  std::string missingPath;
};

constexpr const char* kUsage =
    "usage: varrow-headless [--dir FOLDER] [--frames N] [--events FILE] [--capture FRAME:FILE.png]... "
    "[--scene ID] [--load SLOT] [--save SLOT] [--dump SCENE:FILE] [--missing FILE]\n";

// Exits 2 on anything it does not take.
Options ParseArguments(int argc, char** argv) {
  Options o;
  auto bad = [](const std::string& why) {
    std::fprintf(stderr, "varrow-headless: %s\n%s", why.c_str(), kUsage);
    std::exit(2);
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) bad(a + " needs a value");
      return argv[++i];
    };
    if (a == "--dir") {
      o.dir = next();
    } else if (a == "--frames") {
      std::string v = next();
      if (!ParseCount(v, 100000000u, o.frames)) bad("--frames takes a whole number of frames, not " + v);
    } else if (a == "--events") {
      o.eventsPath = next();
    } else if (a == "--scene") {
      std::string v = next();
      uint32_t id = 0;
      if (!ParseCount(v, 1000u, id) || !SceneKindExists(id)) bad("no scene " + v);
      o.scene = int(id);
    } else if (a == "--capture") {
      std::string v = next();
      size_t colon = v.find(':');
      uint32_t frame = 0;
      if (colon == std::string::npos || colon + 1 == v.size() || !ParseCount(v.substr(0, colon), 0xFFFFFFFEu, frame))
        bad("--capture FRAME:FILE.png, not " + v);
      o.captures.push_back({frame, v.substr(colon + 1)});
    } else if (a == "--load") {
      o.loadSlot = next();
    } else if (a == "--save") {
      std::string v = next();
      o.saveSlot = ParseSlotNumber(v);
      if (o.saveSlot < 0) bad("--save takes a slot 0..63, not " + v);
    } else if (a == "--dump") {
      std::string v = next();
      size_t colon = v.find(':');
      uint32_t id = 0;
      if (colon == std::string::npos || colon + 1 == v.size() || !ParseCount(v.substr(0, colon), 13u, id))
        bad("--dump SCENE:FILE, not " + v);
      o.dumpScene = int(id);
      o.dumpPath = v.substr(colon + 1);
    } else if (a == "--missing") {
      o.missingPath = next();
    } else {
      bad("unknown option " + a);
    }
  }
  return o;
}

bool AsksForOutput(const HeadlessApp& app) {
  for (const Section& s : app.sections)
    if (!s.captures.empty()) return true;
  return !app.captures.empty() || app.saveSlot >= 0 || app.dumpScene >= 0;
}

// The virtual clock also paces the sound: each frame the mixer gives out
// one frame's share of samples, so that sounds end at the same frame on
// any machine.
class DriverClock : public plat::VirtualClock {
public:
  static constexpr uint32_t kSamplesPerFrame = plat::AudioMixer::kRate / 60;
  void FrameTick() override {
    plat::VirtualClock::FrameTick();
    plat::AudioMixer& mixer = plat::MainAudio();
    if (mixer.IsOffline()) mixer.Render(m_samples.data(), kSamplesPerFrame);
  }

private:
  std::vector<int16_t> m_samples = std::vector<int16_t>(kSamplesPerFrame * plat::AudioMixer::kChannels);
};

// Switches to the asked scene after start-up; false (after closing the
// window) when it cannot be made.
bool StartScene(HeadlessApp& app, int scene) {
  app.PrintSwitches();
  if (scene < 0) return true;
  if (!plat::Failed(app.SwitchScene(uint32_t(scene)))) {
    app.PrintSwitches();
    return true;
  }
  std::fprintf(stderr, "varrow-headless: scene %d cannot be started\n", scene);
  app.MsgProc(app.MainWnd(), plat::kMsgClose, 0, 0);
  return false;
}

bool WriteMissing(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : plat::MissingRecord()) out << line << '\n';
  out.close();
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);  // x11 shows the run in a window
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // llvmpipe starts a rasteriser thread per core, which costs more than it
  // gives for 800 x 600 frames on a shared machine; LP_NUM_THREADS set in
  // the environment wins.
  setenv("LP_NUM_THREADS", "2", 0);
  plat::SetMessageBoxesToStderr(true);
  plat::MainAudio().SetDeviceless(true);

  Options opt = ParseArguments(argc, argv);
  // Capture paths are relative to where the driver was started.
  char cwd[4096];
  std::string startDir = getcwd(cwd, sizeof cwd) ? cwd : ".";
  auto absolute = [&](const std::string& p) { return (!p.empty() && p[0] == '/') ? p : startDir + "/" + p; };
  if (!opt.dir.empty() && chdir(opt.dir.c_str()) != 0) {
    std::fprintf(stderr, "varrow-headless: cannot enter %s\n", opt.dir.c_str());
    return 2;
  }

  DriverClock clock;  // before the app, whose frame limiter reads its frequency
  plat::SetClockSource(&clock);
  auto* app = new HeadlessApp;
  g_pApp = app;
  app->frameLimit = opt.frames;
  if (!opt.eventsPath.empty() && !ReadEvents(absolute(opt.eventsPath), *app)) {
    std::fprintf(stderr, "varrow-headless: cannot read %s\n", opt.eventsPath.c_str());
    delete app;
    plat::SetClockSource(nullptr);
    return 2;
  }
  for (auto& [frame, path] : opt.captures) app->captures[frame].push_back(path);
  for (auto& [frame, paths] : app->captures)
    for (std::string& p : paths) p = absolute(p);
  for (Section& s : app->sections)
    for (auto& [rel, p] : s.captures) p = absolute(p);
  if (!opt.missingPath.empty()) plat::StartMissingRecord();
  app->saveSlot = opt.saveSlot;
  app->dumpScene = opt.dumpScene;
  if (opt.dumpScene >= 0) app->dumpPath = absolute(opt.dumpPath);

  // One run per installation folder (the game takes the same lock).
  plat::InstanceLock lock;
  if (!lock.Acquire(plat::FolderLockName(plat::kGameTitle, "."))) {
    bool output = AsksForOutput(*app);
    std::fprintf(stderr, "varrow-headless: another run of the game uses %s; %s\n", getcwd(cwd, sizeof cwd) ? cwd : ".",
                 output ? "nothing was written" : "ending");
    delete app;
    plat::SetClockSource(nullptr);
    return output ? 4 : 0;
  }

  int code;
  if (plat::Failed(app->Create())) {
    code = 1;
  } else if (!opt.loadSlot.empty() && !LoadSaveSlot(opt.loadSlot, absolute(opt.loadSlot), app->m_GameData)) {
    std::fprintf(stderr, "varrow-headless: save slot %s cannot be loaded\n", opt.loadSlot.c_str());
    app->saveSlot = -1;  // nothing of this run is written
    app->dumpScene = -1;
    app->Shutdown();
    code = 2;
  } else if (!StartScene(*app, opt.scene)) {
    code = 2;
  } else {
    code = app->Run();
  }
  bool unplaced = app->UnplacedSections();
  if (!opt.missingPath.empty() && !WriteMissing(absolute(opt.missingPath))) {
    std::fprintf(stderr, "varrow-headless: cannot write %s\n", opt.missingPath.c_str());
    app->failedWrite = true;
  }
  if (code == 0 && (app->failedCapture || app->failedWrite || app->MissedCaptures() || unplaced)) code = 3;
  delete app;
  g_pApp = nullptr;
  plat::SetClockSource(nullptr);
  return code;
}
