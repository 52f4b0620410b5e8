// Writes short MPEG-1 program streams (the installation's movie files):
// MPEG-1 video and an MPEG-1 layer II sound track, encoded with FFmpeg.
// Every frame is one solid colour with a small white square that moves
// along the top rows, so that frames differ while the middle of the
// picture keeps the colour tests look for.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

struct MpegClip {
  int width = 320, height = 240;  // multiples of 16
  int fps = 25;                   // an MPEG-1 rate: 24, 25 or 30
  int frames = 50;                // 2 s at 25 frames a second
  uint32_t colour = 0xFF2060C0;   // ARGB of the picture
  double toneHz = 440;            // sine tone; 0 writes no sound track
  int sampleRate = 44100;         // 32000, 44100 or 48000
  double toneLevel = 0.5;         // peak, 0..1
};

// The clip as the bytes of an .mpg file; empty on failure.
std::vector<uint8_t> WriteMpeg(const MpegClip& clip);
// Writes it to a host path; false on failure.
bool WriteMpegFile(const MpegClip& clip, const std::string& hostPath);

// Where the moving square of frame i lies (x, y, size): tests avoid it.
struct MpegSquare {
  int x, y, size;
};
MpegSquare MpegSquareOf(const MpegClip& clip, int frame);

}  // namespace kit
