// New-game registration through the headless driver in a fresh sample
// installation: a commander's name typed on the keyboard, a clan taken
// from the list and registered; the custom clan with its points held up
// and a picture of the player's own copied into save\face. Slot 0, saved
// in the save scene after registering (or by the driver at the end of the
// run), shows what was registered.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_util.h"
#include "tests/kit/png_writer.h"

namespace {

constexpr size_t kSlotHeader = 1480;  // a slot file's header before the campaign

// The mouse moves there at frame, goes down two frames later and up one after.
void Click(std::ofstream& ev, int frame, int x, int y) {
  ev << frame << " mouse move " << x << " " << y << "\n"
     << frame + 2 << " mouse down 0\n"
     << frame + 3 << " mouse up 0\n";
}

// The greeting read, then the hiragana keys "あ" and "い".
void GreetAndName(std::ofstream& ev) {
  ev << "150 key down 0x1C\n151 key up 0x1C\n170 key down 0x1C\n171 key up 0x1C\n";
  Click(ev, 200, 104, 380);
  Click(ev, 215, 141, 380);
}

template <class T>
T At(const std::string& bytes, size_t offset) {
  T v{};
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

TEST(RegistrationE2e, NameAndClanThreeRegisterIntoTheCampaign) {
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  {
    std::ofstream ev(dir + "/.run/events.txt");
    GreetAndName(ev);
    Click(ev, 235, 400, 106);  // the clan area opens the list
    Click(ev, 300, 400, 300);  // row 3
    Click(ev, 340, 49, 62);    // Register
    Click(ev, 440, 316, 340);  // Yes
    // On the map, the save scene; slot 0 saved there.
    ev << "600 scene 6\n";
    Click(ev, 720, 526, 83);
    Click(ev, 750, 147, 44);
  }
  const std::string run = dir + "/.run/";
  e2e::RunResult r = e2e::RunDriver(dir, "--scene 3 --frames 830 --events .run/events.txt --capture 290:" + run +
                                             "list.png --capture 410:" + run + "question.png");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find(" scene 8\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" scene 6\n"), std::string::npos) << r.out;
  e2e::Picture list, question;
  ASSERT_TRUE(list.Read(run + "list.png"));
  ASSERT_TRUE(question.Read(run + "question.png"));
  EXPECT_NE(list.At(400, 300), question.At(400, 300)) << "the list covers the keyboard";

  const std::string user00 = e2e::ReadText(dir + "/save/user00");
  ASSERT_EQ(user00.size(), 346624u);
  const char name[] = "\x82\xa0\x82\xa2";  // "あい"
  EXPECT_EQ(std::memcmp(user00.data() + 2460, name, 5), 0);
  EXPECT_EQ(At<uint32_t>(user00, 1892), 3u);
  EXPECT_EQ(At<int32_t>(user00, 1484), 220);
  EXPECT_EQ(At<float>(user00, 1880), 1.2f);
  EXPECT_EQ(At<uint16_t>(user00, 2486), 180u);
  EXPECT_EQ(At<uint16_t>(user00, 2488), 280u);
  EXPECT_EQ(At<uint32_t>(user00, 1896), 0u);
  e2e::RemoveTree(dir);
}

TEST(RegistrationE2e, CustomClanWithHeldPointsAndAnImportedPicture) {
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  // The player's picture lies outside the installation.
  const std::string source = dir + ".mine64.png";
  std::vector<uint32_t> px(64 * 64);
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
  const std::vector<uint8_t> picture = kit::WritePng(64, 64, px, kit::PngKind::Rgb);
  {
    std::ofstream f(source, std::ios::binary);
    f.write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size()));
  }
  {
    std::ofstream ev(dir + "/.run/events.txt");
    GreetAndName(ev);
    Click(ev, 230, 733, 117);  // Custom clan
    // Space up held for 158 frames: 144 counted ones move all the funds.
    ev << "280 mouse move 721 75\n282 mouse down 0\n440 mouse up 0\n";
    ev << "460 pick " << source << "\n";
    Click(ev, 462, 492, 137);  // Small picture
    Click(ev, 580, 316, 340);  // Yes
    // The default clan name is taken: deletes and "あ".
    for (int f : {620, 650, 680, 710}) Click(ev, f, 680, 528);  // a key takes 400 ms
    Click(ev, 740, 104, 380);
    Click(ev, 770, 111, 76);   // OK
    Click(ev, 850, 49, 62);    // Register
    Click(ev, 950, 316, 340);  // Yes
  }
  const std::string run = dir + "/.run/";
  e2e::RunResult r = e2e::RunDriver(dir, "--scene 3 --frames 1150 --events .run/events.txt --save 0 --capture 441:" +
                                             run + "editor.png --capture 765:" + run + "picture.png");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  e2e::Picture editor, imported;
  ASSERT_TRUE(editor.Read(run + "editor.png"));
  ASSERT_TRUE(imported.Read(run + "picture.png"));
  // The imported picture replaces the default small picture in the editor.
  EXPECT_NE(editor.At(470, 80), imported.At(470, 80));
  EXPECT_EQ(imported.At(457 + 10, 43 + 10), uint32_t(px[10 * 64 + 10] & 0xFFFFFF));

  const std::string user00 = e2e::ReadText(dir + "/save/user00");
  ASSERT_EQ(user00.size(), 346624u);
  EXPECT_EQ(At<uint32_t>(user00, 1892), 28u);
  EXPECT_EQ(At<int32_t>(user00, 1484), 0);
  EXPECT_EQ(At<uint16_t>(user00, 2486), 450u);
  EXPECT_EQ(At<uint16_t>(user00, 2488), 250u);
  EXPECT_EQ(At<uint32_t>(user00, 1896), 1u);
  EXPECT_EQ(std::memcmp(user00.data() + 1480 + 944, "\x82\xa0", 3), 0) << "the clan name";
  const std::string path(user00.data() + 1904);
  ASSERT_EQ(path.size(), std::strlen("save\\face\\0000000000000.png")) << path;
  EXPECT_EQ(path.compare(0, 10, "save\\face\\"), 0) << path;
  EXPECT_EQ(path.substr(path.size() - 4), ".png");
  std::string host = dir + "/" + path;
  for (char& c : host)
    if (c == '\\') c = '/';
  const std::string copied = e2e::ReadText(host);
  EXPECT_EQ(copied, std::string(picture.begin(), picture.end()));
  e2e::RemoveTree(dir);
  std::remove(source.c_str());
}

}  // namespace
