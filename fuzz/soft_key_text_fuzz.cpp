// The soft keyboard's text state as owners copy it in whole (from saved
// records), then edited: the first 128 bytes are the state, the next byte
// the length of a preset text, then the preset, then edit commands
// (append, mark, delete, preset) with their arguments. After every step the
// text holds at most 12 whole characters in at most 24 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sjis.h"
#include "ui/soft_keyboard.h"

namespace {

void Check(const SoftKeyText& t) {
  const size_t n = strnlen(t.text, sizeof t.text);
  if (n > 24 || t.length > 12) abort();
  uint32_t chars = 0;
  for (size_t i = 0; i < n; ++chars) {
    const size_t len = plat::SjisCharLen(t.text, i, n);
    if (len == 1 && plat::IsSjisLead(uint8_t(t.text[i]))) abort();  // a lead byte without its trail
    i += len;
  }
  if (chars != t.length) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SoftKeyText t;
  if (size < sizeof t) return 0;
  std::memcpy(&t, data, sizeof t);
  data += sizeof t;
  size -= sizeof t;
  NormaliseSoftKeyText(&t);
  Check(t);
  std::string preset;
  if (size > 0) {
    size_t len = data[0] < size - 1 ? data[0] : size - 1;
    preset.assign(reinterpret_cast<const char*>(data + 1), len);
    data += 1 + len;
    size -= 1 + len;
  }
  while (size >= 3) {
    const uint8_t op = data[0] % 4;
    const uint16_t code = uint16_t(data[1] << 8 | data[2]);
    switch (op) {
      case 0: AppendSoftKeyChar(&t, code, data[1] % 5, data[2]); break;
      case 1: MarkSoftKeyChar(&t, data[1] & 1 ? kSoftKeyVoicedMark : kSoftKeySemiVoicedMark); break;
      case 2: DeleteSoftKeyChar(&t); break;
      default: SetSoftKeyboardText(preset.c_str(), &t); break;
    }
    Check(t);
    // Records as a save may hold them: anything at all.
    t.record[data[2] % 12] = {data[1], uint32_t(data[2]) * 977u};
    data += 3;
    size -= 3;
  }
  return 0;
}
