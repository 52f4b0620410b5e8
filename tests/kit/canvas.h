// A small ARGB canvas for placeholder pictures: fills, rectangle outlines
// and labels in a built-in 3 x 5 pixel font (digits, letters, a few signs;
// lower case is drawn as upper case).
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace kit {

class Canvas {
public:
  Canvas(uint32_t width, uint32_t height, uint32_t argb = 0);
  uint32_t Width() const { return m_w; }
  uint32_t Height() const { return m_h; }
  const std::vector<uint32_t>& Pixels() const { return m_px; }

  void Set(int x, int y, uint32_t argb);  // outside the canvas: nothing
  void Fill(int x, int y, int w, int h, uint32_t argb);
  void Outline(int x, int y, int w, int h, uint32_t argb);
  // Text with its top-left at (x, y); each font pixel is scale x scale.
  void Text(int x, int y, std::string_view text, uint32_t argb, int scale = 1);
  static int TextWidth(std::string_view text, int scale = 1) { return int(text.size()) * 4 * scale; }

  std::vector<uint8_t> Png() const;

private:
  uint32_t m_w, m_h;
  std::vector<uint32_t> m_px;
};

}  // namespace kit
