// Reads a RIFF WAVE image that starts at an offset inside a file (a plain
// WAV file at 0, or a member of the sound-effect bank) and delivers its
// data as PCM. Compressed data is decoded whole when the reader opens.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/gfx_device.h"

struct WaveFormat {
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;
};

class WaveReader {
public:
  static constexpr uint16_t kFormatPcm = 1;
  static constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

  WaveReader() = default;
  ~WaveReader();
  WaveReader(const WaveReader&) = delete;
  WaveReader& operator=(const WaveReader&) = delete;

  // The image may not reach beyond imageEnd (a bank member's slice) nor
  // beyond the end of the file.
  plat::HResult Open(const char* path, uint32_t imageOffset, uint32_t imageEnd = kNoLimit);
  plat::HResult Read(uint8_t* dst, uint32_t count, uint32_t* delivered);
  plat::HResult Rewind();
  // Bytes of PCM the whole data chunk gives; 0 when not open.
  uint32_t PcmSize() const;
  void Release();

  // After opening, always a PCM format.
  const WaveFormat* Format() const { return m_format.get(); }
  uint16_t SourceFormatTag() const { return m_sourceTag; }
  uint32_t DataSize() const { return m_dataSize; }
  uint32_t DataStart() const { return m_dataStart; }
  uint32_t ImageOffset() const { return m_imageOffset; }
  bool Converting() const { return m_converting; }
  // The byte that fills silence: 0x80 for 8-bit samples, 0 otherwise.
  uint8_t SilenceByte() const { return m_format && m_format->wBitsPerSample == 8 ? 0x80 : 0; }

private:
  plat::HResult DecodeCompressed(const std::vector<uint8_t>& fmtChunk);

  FILE* m_file = nullptr;
  bool m_converting = false;
  std::unique_ptr<WaveFormat> m_format;
  std::vector<uint8_t> m_converted;  // the decoded sound, when converting
  uint32_t m_convertedPos = 0;
  uint16_t m_sourceTag = 0;
  uint32_t m_dataSize = 0;
  uint32_t m_dataRemaining = 0;
  uint32_t m_imageOffset = 0;
  uint32_t m_dataStart = 0;
};
