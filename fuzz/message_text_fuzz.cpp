// Message texts as scripts carry them: arbitrary bytes through the
// placeholder replacement and masking into buffers of a fuzzed size, and
// into the message window's lines. Input: capacity, mask position, key and
// name lengths, frame type and line (one byte each), a 25-byte name field
// (unterminated), then the text.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gamedata/game_data.h"
#include "gamedata/game_data_access.h"
#include "platform/sjis.h"
#include "script/message_window.h"
#include "script/text_placeholders.h"

namespace {

constexpr size_t kHeader = 6 + kNameSize;

// The text ends on a character boundary and inside its buffer.
void CheckText(const char* buf, size_t cap, bool wholeIn) {
  const size_t len = strnlen(buf, cap);
  if (len >= cap) __builtin_trap();
  if (!wholeIn) return;
  size_t i = 0;
  while (i < len) i += plat::IsSjisLead(uint8_t(buf[i])) ? 2 : 1;
  if (i != len) __builtin_trap();  // a lead byte lost its trail
}

bool Whole(const char* s, size_t len) {
  size_t i = 0;
  while (i < len) i += plat::IsSjisLead(uint8_t(s[i])) ? 2 : 1;
  return i == len;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader) return 0;
  static std::unique_ptr<GameData> game = std::make_unique<GameData>();
  GameData& g = *game;
  std::memset(&g, 0, sizeof g);
  for (auto& s : g.ownShips) s.captain = kNone;
  g.ownShips[0].captain = 0;
  g.ownUnits[0].ships[0] = 0;
  std::memcpy(g.chara[0].name, data + 6, kNameSize);
  std::memcpy(g.ownShips[0].name, data + 6, kNameSize);
  std::memcpy(g.ownUnits[0].name, data + 6, kNameSize);
  g.currentChara = 0;
  BindGameData(&g);

  const size_t cap = 1 + data[0] % 300;
  const char* text = reinterpret_cast<const char*>(data + kHeader);
  const size_t textLen = strnlen(text, size - kHeader);
  const size_t n = textLen < cap - 1 ? textLen : cap - 1;
  // The name field counts as whole when its characters are, a last lone
  // lead byte aside (it is dropped).
  bool wholeIn = Whole(text, n);

  std::vector<char> buf(cap);
  std::memcpy(buf.data(), text, n);
  buf[n] = 0;
  ReplacePlaceholder(buf.data(), uint32_t(cap), nullptr, nullptr, nullptr);
  CheckText(buf.data(), cap, wholeIn);
  std::memcpy(buf.data(), text, n);
  buf[n] = 0;
  MaskPlaceholder(buf.data(), uint32_t(cap), data[1], data[2], data[3]);
  CheckText(buf.data(), cap, wholeIn);
  std::memcpy(buf.data(), text, n);
  buf[n] = 0;
  ReplacePlayerMarker(buf.data(), uint32_t(cap));
  CheckText(buf.data(), cap, wholeIn);

  static MessageWindow* win = MessageWindow::Create(nullptr, nullptr);
  win->SetDefaultMessageLayout();
  win->SetFrameType(data[4] % 4);
  std::vector<char> whole(text, text + textLen);
  whole.push_back(0);
  win->SetText(whole.data(), data[5]);
  win->SetText(buf.data(), data[5] % 6);
  win->FrameMove();
  win->WaitAdvance(data[5] & 1);
  win->ShowAllText();
  win->FrameMove();
  win->ClearText();
  BindGameData(nullptr);
  return 0;
}
