/*
 * Draws simple test pictures into an ARGB pixel array and turns them into PNG bytes. Every shape
 * goes through Set, which drops pixels outside the canvas, so callers may draw across the edges.
 * Text looks up a small built-in 3 by 5 glyph for each character and paints its bits as filled
 * squares.
 */
#include "tests/kit/canvas.h"

#include "tests/kit/png_writer.h"

namespace kit {
namespace {

// Rows top to bottom, three bits each, the high bit on the left.
uint16_t Glyph(char c) {
  // Packs five rows into 15 bits with the top row highest. The digit 1 has rows 2, 6, 2, 2, 7 and
  // becomes 0x2C97.
  auto g = [](int a, int b, int c2, int d, int e) { return uint16_t(a << 12 | b << 9 | c2 << 6 | d << 3 | e); };
  // Small letters share the shapes of the capitals.
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  switch (c) {
    case '0': return g(7, 5, 5, 5, 7);
    case '1': return g(2, 6, 2, 2, 7);
    case '2': return g(7, 1, 7, 4, 7);
    case '3': return g(7, 1, 7, 1, 7);
    case '4': return g(5, 5, 7, 1, 1);
    case '5': return g(7, 4, 7, 1, 7);
    case '6': return g(7, 4, 7, 5, 7);
    case '7': return g(7, 1, 1, 1, 1);
    case '8': return g(7, 5, 7, 5, 7);
    case '9': return g(7, 5, 7, 1, 7);
    case 'A': return g(2, 5, 7, 5, 5);
    case 'B': return g(6, 5, 6, 5, 6);
    case 'C': return g(3, 4, 4, 4, 3);
    case 'D': return g(6, 5, 5, 5, 6);
    case 'E': return g(7, 4, 6, 4, 7);
    case 'F': return g(7, 4, 6, 4, 4);
    case 'G': return g(3, 4, 5, 5, 3);
    case 'H': return g(5, 5, 7, 5, 5);
    case 'I': return g(7, 2, 2, 2, 7);
    case 'J': return g(1, 1, 1, 5, 2);
    case 'K': return g(5, 5, 6, 5, 5);
    case 'L': return g(4, 4, 4, 4, 7);
    case 'M': return g(5, 7, 7, 5, 5);
    case 'N': return g(6, 5, 5, 5, 5);
    case 'O': return g(2, 5, 5, 5, 2);
    case 'P': return g(6, 5, 6, 4, 4);
    case 'Q': return g(2, 5, 5, 6, 3);
    case 'R': return g(6, 5, 6, 5, 5);
    case 'S': return g(3, 4, 2, 1, 6);
    case 'T': return g(7, 2, 2, 2, 2);
    case 'U': return g(5, 5, 5, 5, 7);
    case 'V': return g(5, 5, 5, 5, 2);
    case 'W': return g(5, 5, 7, 7, 5);
    case 'X': return g(5, 5, 2, 5, 5);
    case 'Y': return g(5, 5, 2, 2, 2);
    case 'Z': return g(7, 1, 2, 4, 7);
    case '\\': return g(4, 4, 2, 1, 1);
    case '/': return g(1, 1, 2, 4, 4);
    case '&': return g(2, 5, 2, 5, 3);
    case '.': return g(0, 0, 0, 0, 2);
    case ',': return g(0, 0, 0, 2, 4);
    case ':': return g(0, 2, 0, 2, 0);
    case '-': return g(0, 0, 7, 0, 0);
    case '_': return g(0, 0, 0, 0, 7);
    case '#': return g(5, 7, 5, 7, 5);
    case '(': return g(1, 2, 2, 2, 1);
    case ')': return g(4, 2, 2, 2, 4);
    case '?': return g(7, 1, 2, 0, 2);
    case '!': return g(2, 2, 2, 0, 2);
    case '+': return g(0, 2, 7, 2, 0);
    // A space or a character without a shape has no bits set, so Text paints nothing for it but
    // still moves on by one cell.
    default: return 0;
  }
}

}  // namespace

Canvas::Canvas(uint32_t w, uint32_t h, uint32_t argb) : m_w(w), m_h(h), m_px(size_t(w) * h, argb) {}

void Canvas::Set(int x, int y, uint32_t argb) {
  // The signs are tested before the casts to size_t below, where a negative value would turn into
  // a huge index.
  if (x < 0 || y < 0 || x >= int(m_w) || y >= int(m_h)) return;
  m_px[size_t(y) * m_w + size_t(x)] = argb;
}

void Canvas::Fill(int x, int y, int w, int h, uint32_t argb) {
  // A width or height of 0 or less draws nothing.
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) Set(x + i, y + j, argb);
}

void Canvas::Outline(int x, int y, int w, int h, uint32_t argb) {
  // Without this check a width of 0 would still draw the two vertical sides, at x and x - 1.
  if (w <= 0 || h <= 0) return;
  for (int i = 0; i < w; ++i) {
    Set(x + i, y, argb);
    Set(x + i, y + h - 1, argb);
  }
  for (int j = 0; j < h; ++j) {
    Set(x, y + j, argb);
    Set(x + w - 1, y + j, argb);
  }
}

void Canvas::Text(int x, int y, std::string_view text, uint32_t argb, int scale) {
  for (char c : text) {
    // Row 0, column 0 is bit 14 and row 4, column 2 is bit 0, matching the order in which Glyph
    // packs them.
    uint16_t bits = Glyph(c);
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (bits >> ((4 - row) * 3 + (2 - col)) & 1) Fill(x + col * scale, y + row * scale, scale, scale, argb);
    // Three columns and one blank make a cell, so at scale 2 the next character starts 8 pixels
    // on. There are no line breaks: the text runs on along one row.
    x += 4 * scale;
  }
}

std::vector<uint8_t> Canvas::Png() const { return WritePng(m_w, m_h, m_px); }

}  // namespace kit
