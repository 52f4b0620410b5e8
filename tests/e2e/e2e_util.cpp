#include "tests/e2e/e2e_util.h"

#include "tests/kit/temp_dir.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace e2e {

std::string BinDir() {
  const char* d = std::getenv("VARROW_BIN_DIR");
  return d ? d : ".";
}

std::string SampleDir() {
  const char* d = std::getenv("VARROW_SAMPLE_DIR");
  return d ? d : BinDir() + "/sample";
}

std::string FreshInstallation() {
  char tmpl[] = "/tmp/varrow-e2e-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string cmd = "cp -r '" + SampleDir() + "/.' '" + dir + "/'";
  if (std::system(cmd.c_str()) != 0) return "";
  // A sample folder that was played in has a save folder: start without it.
  RemoveTree(dir + "/save");
  ::mkdir((dir + "/.run").c_str(), 0700);
  return dir;
}

RunResult RunDriver(const std::string& installDir, const std::string& args) {
  RunResult r;
  std::string log = installDir + "/.run/driver.log";
  // Each installation gets its own lock folder, so parallel tests do not
  // see each other as a running instance.
  std::string cmd = "cd '" + installDir + "' && XDG_RUNTIME_DIR='" + installDir + "/.run' '" + BinDir() +
                    "/tools/varrow-headless' " + args + " > '" + log + "' 2>&1";
  int status = std::system(cmd.c_str());
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadText(log);
  return r;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

long FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

void RemoveTree(const std::string& dir) { kit::RemoveTree(dir); }

bool ReadRgb(const std::string& path, std::vector<uint8_t>& rgb, uint32_t& w, uint32_t& h) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  w = image.width;
  h = image.height;
  rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

}  // namespace e2e
