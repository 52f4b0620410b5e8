/*
 * Opens a wave image, checks its chunks and serves its samples in one of two ways. PCM is read
 * from the file on demand, while other formats are rebuilt as a small image in memory, decoded at
 * once and then served from that buffer. m_converting selects the way for Read, PcmSize and
 * Rewind, and a non-null m_format marks the reader as open. Open releases whatever was held
 * before, and also cleans up when it fails partway.
 */
#include "engine/wave_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/audio_codec.h"
#include "platform/files.h"

namespace {

using plat::HResult;
using plat::kFail;
using plat::kOk;

// The largest format chunk kept for a decoder (codec extras are small).
constexpr uint32_t kMaxFmtChunk = 4096;

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

bool ReadAt(FILE* f, uint64_t pos, void* dst, size_t n) {
  return fseeko(f, off_t(pos), SEEK_SET) == 0 && std::fread(dst, 1, n, f) == n;
}

struct Chunk {
  uint64_t body = 0;  // file position of the first byte after the header
  uint32_t size = 0;
};

// Finds a chunk by id among the chunks from `pos` on whose headers lie
// before `end`, as the RIFF descend does.
bool FindChunk(FILE* f, uint64_t pos, uint64_t end, const char* id, Chunk& out) {
  while (pos + 8 <= end) {
    uint8_t h[8];
    if (!ReadAt(f, pos, h, 8)) return false;
    uint32_t size = Get32(h + 4);
    if (std::memcmp(h, id, 4) == 0) {
      out.body = pos + 8;
      out.size = size;
      return true;
    }
    // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
    pos += 8 + uint64_t(size) + (size & 1);
  }
  return false;
}

}  // namespace

WaveReader::~WaveReader() { Release(); }

void WaveReader::Release() {
  m_converted.clear();
  m_converted.shrink_to_fit();
  m_convertedPos = 0;
  m_format.reset();
  m_converting = false;
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  m_dataSize = m_dataRemaining = m_dataStart = 0;
}

HResult WaveReader::Open(const char* path, uint32_t imageOffset, uint32_t imageEnd) {
  Release();
  if (!path) return kFail;
  m_file = std::fopen(plat::HostPath(path).c_str(), "rb");
  if (!m_file) {
    if (!plat::FileExists(path)) plat::NoteMissing(path);
    return kFail;
  }
  if (fseeko(m_file, 0, SEEK_END) != 0) {
    Release();
    return kFail;
  }
  const uint64_t fileSize = uint64_t(ftello(m_file));
  // imageEnd is a position in the file, not a length counted from imageOffset.
  const uint64_t limit = std::min<uint64_t>(fileSize, imageEnd);
  m_imageOffset = imageOffset;

  uint8_t riff[12];
  if (uint64_t(imageOffset) + 12 > limit || !ReadAt(m_file, imageOffset, riff, 12) ||
      std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
    Release();
    return kFail;
  }
  // The RIFF size counts from after its own field, hence the 8. This end only bounds the search
  // for chunk headers; chunk bodies are bounded by limit.
  const uint64_t riffEnd = std::min<uint64_t>(limit, uint64_t(imageOffset) + 8 + Get32(riff + 4));

  Chunk fmt, data;
  if (!FindChunk(m_file, uint64_t(imageOffset) + 12, riffEnd, "fmt ", fmt)) {
    Release();
    return kFail;
  }
  // The format chunk's bytes that the image really holds.
  const uint32_t fmtBytes = uint32_t(std::min<uint64_t>({fmt.size, limit - std::min(limit, fmt.body), kMaxFmtChunk}));
  std::vector<uint8_t> fmtChunk(fmtBytes);
  // The fields read below take up the first 16 bytes.
  if (fmtBytes < 16 || !ReadAt(m_file, fmt.body, fmtChunk.data(), fmtBytes)) {
    Release();
    return kFail;
  }
  // Uses the declared size, not the clamped one, to step over the chunk. The data chunk is
  // therefore found only after the format chunk.
  const uint64_t afterFmt = fmt.body + fmt.size + (fmt.size & 1);
  if (!FindChunk(m_file, afterFmt, riffEnd, "data", data) || data.body > 0xFFFFFFFFu) {
    Release();
    return kFail;
  }
  m_format = std::make_unique<WaveFormat>();
  WaveFormat& wf = *m_format;
  wf.wFormatTag = Get16(&fmtChunk[0]);
  wf.nChannels = Get16(&fmtChunk[2]);
  wf.nSamplesPerSec = Get32(&fmtChunk[4]);
  wf.nAvgBytesPerSec = Get32(&fmtChunk[8]);
  wf.nBlockAlign = Get16(&fmtChunk[12]);
  wf.wBitsPerSample = Get16(&fmtChunk[14]);
  wf.cbSize = 0;
  // Kept apart because DecodeCompressed overwrites wFormatTag with PCM.
  m_sourceTag = wf.wFormatTag;
  m_dataStart = uint32_t(data.body);
  // The declared size may claim more than the file (or bank member) holds.
  m_dataSize = uint32_t(std::min<uint64_t>(data.size, limit - std::min(limit, data.body)));

  if (m_sourceTag == kFormatPcm) {
    // The block align test also guarantees a divisor above zero for the rounding below: 2 channels
    // of 16 bits must give 4.
    const bool valid = (wf.wBitsPerSample == 8 || wf.wBitsPerSample == 16) && wf.nChannels >= 1 &&
                       wf.nChannels <= 2 && wf.nSamplesPerSec >= 100 && wf.nSamplesPerSec <= 200000 &&
                       wf.nBlockAlign == wf.nChannels * wf.wBitsPerSample / 8;
    if (!valid) {
      Release();
      return kFail;
    }
    // With 4-byte frames, 1003 bytes become 1000.
    m_dataSize -= m_dataSize % wf.nBlockAlign;  // whole sample frames only
    m_dataRemaining = m_dataSize;
    return kOk;
  }
  m_dataRemaining = m_dataSize;
  // Needs m_format, m_dataStart and m_dataSize set already. It gets the raw chunk because
  // WaveFormat does not hold the codec extras.
  if (DecodeCompressed(fmtChunk) != kOk) {
    Release();
    return kFail;
  }
  return kOk;
}

// Rebuilds a RIFF image of the format chunk and the data alone in memory
// and has it decoded whole.
HResult WaveReader::DecodeCompressed(const std::vector<uint8_t>& fmtChunk) {
  std::vector<uint8_t> image;
  const uint32_t fmtPad = uint32_t(fmtChunk.size() & 1);
  const uint32_t dataPad = m_dataSize & 1;
  // Counts everything after the size field: "WAVE", two 8-byte chunk headers, both bodies and
  // their padding. A 50-byte format and 1001 data bytes give 4 + 8 + 50 + 8 + 1001 + 1 = 1072.
  const uint64_t riffSize = 4 + 8 + fmtChunk.size() + fmtPad + 8 + uint64_t(m_dataSize) + dataPad;
  if (riffSize > 0x7FFFFFF0u) return kFail;
  try {
    // Reserves the whole image, 8 bytes for "RIFF" and the size included, so the appends below do
    // not reallocate and running out of memory is handled here.
    image.reserve(size_t(riffSize) + 8);
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  image.insert(image.end(), {'R', 'I', 'F', 'F'});
  Put32(image, uint32_t(riffSize));
  image.insert(image.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(image, uint32_t(fmtChunk.size()));
  image.insert(image.end(), fmtChunk.begin(), fmtChunk.end());
  if (fmtPad) image.push_back(0);
  image.insert(image.end(), {'d', 'a', 't', 'a'});
  Put32(image, m_dataSize);
  size_t at = image.size();
  image.resize(at + m_dataSize + dataPad, 0);
  if (m_dataSize && !ReadAt(m_file, m_dataStart, image.data() + at, m_dataSize)) return kFail;

  plat::PcmFormat pcm;
  if (!plat::DecodeWaveImage(image.data(), image.size(), &pcm, &m_converted)) return kFail;
  // Read and PcmSize work with 32-bit sizes and positions.
  if (m_converted.size() > 0x7FFFFFF0u) {
    m_converted.clear();
    return kFail;
  }
  // From here the format describes the decoded samples: stereo at 44100 gives a block of 4 and
  // 176400 bytes per second. m_dataSize keeps the compressed size.
  WaveFormat& wf = *m_format;
  wf.wFormatTag = kFormatPcm;
  wf.nChannels = pcm.channels;
  wf.nSamplesPerSec = pcm.rate;
  wf.wBitsPerSample = 16;
  wf.nBlockAlign = uint16_t(pcm.channels * 2);
  wf.nAvgBytesPerSec = pcm.rate * wf.nBlockAlign;
  wf.cbSize = 0;
  m_converting = true;
  m_convertedPos = 0;
  return kOk;
}

uint32_t WaveReader::PcmSize() const {
  if (!m_format) return 0;
  return m_converting ? uint32_t(m_converted.size()) : m_dataSize;
}

// The end of the sound is not an error: it returns kOk with 0 delivered.
HResult WaveReader::Read(uint8_t* dst, uint32_t count, uint32_t* delivered) {
  if (delivered) *delivered = 0;
  if (!m_format || (!dst && count)) return kFail;
  if (m_converting) {
    uint32_t n = std::min<uint32_t>(count, uint32_t(m_converted.size()) - m_convertedPos);
    if (n) std::memcpy(dst, m_converted.data() + m_convertedPos, n);
    m_convertedPos += n;
    if (delivered) *delivered = n;
    return kOk;
  }
  uint32_t n = std::min(count, m_dataRemaining);
  // Derived from what is left: start 44, size 1000 and 600 remaining give 444. Each read seeks, so
  // it does not rely on the file position.
  uint64_t pos = uint64_t(m_dataStart) + (m_dataSize - m_dataRemaining);
  if (n && !ReadAt(m_file, pos, dst, n)) return kFail;
  // Lowered only after a successful read, so a failed one can be repeated from the same place.
  m_dataRemaining -= n;
  if (delivered) *delivered = n;
  return kOk;
}

HResult WaveReader::Rewind() {
  if (!m_format || !m_file) return kFail;
  // Decoded sound needs no seek, only its position set back to zero.
  if (!m_converting && fseeko(m_file, off_t(m_dataStart), SEEK_SET) != 0) return kFail;
  m_convertedPos = 0;
  m_dataRemaining = m_dataSize;
  return kOk;
}
