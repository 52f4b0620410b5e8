// The whole game through the headless driver on the sample installation:
// the CPU per frame (the driver and llvmpipe's threads together) of
// frames 600 to 1200 of scenes 7, 11 and 12, as the difference of a
// 1200-frame and a 600-frame run. The counters give the wall time per
// frame and how many times faster than real time (60 frames a second)
// the run went.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

struct Run {
  double cpu = 0, wall = 0;
  bool ok = false;
};

Run RunDriver(const std::string& dir, int scene, int frames) {
  const std::string driver = std::string(VARROW_BENCH_BIN_DIR) + "/tools/varrow-headless";
  const std::string sceneArg = std::to_string(scene), framesArg = std::to_string(frames);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    // A lock of its own, so that a game running elsewhere does not stop it.
    const std::string run = dir + "/.run";
    mkdir(run.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execl(driver.c_str(), driver.c_str(), "--scene", sceneArg.c_str(), "--frames", framesArg.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  Run r;
  int status = 0;
  struct rusage ru {};
  if (pid < 0 || wait4(pid, &status, 0, &ru) != pid) return r;
  r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

void BM_DriverScene(benchmark::State& state) {
  const int scene = int(state.range(0));
  char tmpl[] = "/tmp/varrow-driver-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return state.SkipWithError("no temporary folder");
  const std::string dir = tmpl;
  const std::string copy = "cp -r '" + std::string(VARROW_BENCH_BIN_DIR) + "/sample/.' '" + dir + "'";
  if (std::system(copy.c_str()) != 0) return state.SkipWithError("no sample installation");
  double wallPerFrame = 0;
  for (auto _ : state) {
    Run a = RunDriver(dir, scene, 600), b = RunDriver(dir, scene, 1200);
    if (!a.ok || !b.ok) {
      state.SkipWithError("the driver failed");
      break;
    }
    state.SetIterationTime((b.cpu - a.cpu) / 600);
    wallPerFrame = (b.wall - a.wall) / 600;
  }
  state.counters["wall_ms_per_frame"] = wallPerFrame * 1000;
  state.counters["x_real_time"] = wallPerFrame > 0 ? (1.0 / 60) / wallPerFrame : 0;
  (void)std::system(("rm -rf '" + dir + "'").c_str());
}
BENCHMARK(BM_DriverScene)->Arg(7)->Arg(11)->Arg(12)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
