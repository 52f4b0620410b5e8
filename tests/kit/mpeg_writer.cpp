/*
 * Encodes a synthetic clip entirely in memory and hands back the finished stream. WriteMpeg checks
 * the clip, sets up the encoders and the muxer, then paints pictures and computes tone samples in
 * time order, passing each through Encoder::Encode into a memory buffer. The header must be
 * written before the first packet, and both encoders drained before the trailer. An error at a
 * checked step returns an empty vector, and the Encoder's destructor releases whatever had been
 * made by then.
 */
#include "tests/kit/mpeg_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace kit {
namespace {

// Owns everything one encoding run makes.
struct Encoder {
  AVFormatContext* oc = nullptr;
  AVCodecContext* vc = nullptr;
  AVCodecContext* ac = nullptr;
  AVStream* vs = nullptr;
  AVStream* as = nullptr;
  AVFrame* vframe = nullptr;
  AVFrame* aframe = nullptr;
  AVPacket* pkt = nullptr;
  SwsContext* sws = nullptr;
  // True while oc->pb is an open memory buffer that the destructor has to close.
  bool dynOpen = false;

  // Runs on every way out of WriteMpeg, so members may still be null; the FFmpeg free functions
  // used here accept that. The memory buffer goes first because it is reached through oc, and
  // avformat_free_context does not close it.
  ~Encoder() {
    if (dynOpen) {
      uint8_t* buf = nullptr;
      avio_close_dyn_buf(oc->pb, &buf);
      av_free(buf);
    }
    sws_freeContext(sws);
    av_packet_free(&pkt);
    av_frame_free(&vframe);
    av_frame_free(&aframe);
    avcodec_free_context(&vc);
    avcodec_free_context(&ac);
    avformat_free_context(oc);
  }

  // Sends one frame (null flushes) and writes every packet that comes out.
  bool Encode(AVCodecContext* c, AVStream* s, AVFrame* f) {
    // One frame in may give no packet or several, so the loop reads until the encoder asks for
    // more input (EAGAIN) or, after a flush, reports its end (EOF). Both count as success.
    if (avcodec_send_frame(c, f) < 0) return false;
    for (;;) {
      int r = avcodec_receive_packet(c, pkt);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      // Encoders count in their own time base, while the muxer may have chosen another for the
      // stream when the header was written. With a stream base of 1/90000, picture 1 at 25 frames
      // a second becomes 3600.
      av_packet_rescale_ts(pkt, c->time_base, s->time_base);
      pkt->stream_index = s->index;
      // The call takes over the packet's data and leaves pkt blank, so the one packet serves every
      // round.
      if (av_interleaved_write_frame(oc, pkt) < 0) return false;
    }
  }
};

bool ValidClip(const MpegClip& c) {
  bool rateOk = c.fps == 24 || c.fps == 25 || c.fps == 30;
  bool srOk = c.sampleRate == 32000 || c.sampleRate == 44100 || c.sampleRate == 48000;
  // The sample rate matters only when there is a tone. The minimum of 16 also guarantees room for
  // the white square.
  return c.width >= 16 && c.height >= 16 && c.width <= 1024 && c.height <= 1024 && c.width % 16 == 0 &&
         c.height % 16 == 0 && rateOk && c.frames > 0 && (c.toneHz <= 0 || srOk);
}

void PaintFrame(const MpegClip& clip, int index, std::vector<uint32_t>& argb) {
  // Repaints the whole picture, which wipes the previous square from the reused buffer; alpha is
  // forced to opaque.
  std::fill(argb.begin(), argb.end(), clip.colour | 0xFF000000u);
  MpegSquare sq = MpegSquareOf(clip, index);
  for (int y = sq.y; y < sq.y + sq.size; ++y)
    for (int x = sq.x; x < sq.x + sq.size; ++x) argb[size_t(y) * clip.width + x] = 0xFFFFFFFFu;
}

}  // namespace

MpegSquare MpegSquareOf(const MpegClip& clip, int frame) {
  int size = 16;
  int span = clip.width - size;
  // The square advances 8 pixels a frame and wraps before its right edge can leave the picture. At
  // width 320 the span is 304: frame 37 gives 296, rounded down to 288 below, and frame 38 is back
  // at 0. A 16 pixel wide picture has no span, and the test avoids a modulo by zero.
  int x = span > 0 ? (frame * 8) % span : 0;
  x -= x % 16;  // on macroblock columns, so the square does not smear the rest
  return {x, 0, size};
}

std::vector<uint8_t> WriteMpeg(const MpegClip& clip) {
  if (!ValidClip(clip)) return {};
  Encoder e;
  if (avformat_alloc_output_context2(&e.oc, nullptr, "mpeg", nullptr) < 0 || !e.oc) return {};

  const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  if (!vcodec) return {};
  e.vs = avformat_new_stream(e.oc, nullptr);
  e.vc = avcodec_alloc_context3(vcodec);
  if (!e.vs || !e.vc) return {};
  e.vc->width = clip.width;
  e.vc->height = clip.height;
  e.vc->time_base = AVRational{1, clip.fps};
  e.vc->framerate = AVRational{clip.fps, 1};
  e.vc->pix_fmt = AV_PIX_FMT_YUV420P;
  e.vc->gop_size = 12;
  // Without B-frames, packets come out in display order.
  e.vc->max_b_frames = 0;
  e.vc->bit_rate = 1'500'000;
  // Selects a constant quantiser, here 2, given in FFmpeg's lambda units.
  e.vc->flags |= AV_CODEC_FLAG_QSCALE;
  e.vc->global_quality = FF_QP2LAMBDA * 2;
  e.vc->thread_count = 1;
  if (avcodec_open2(e.vc, vcodec, nullptr) < 0) return {};
  if (avcodec_parameters_from_context(e.vs->codecpar, e.vc) < 0) return {};
  e.vs->time_base = e.vc->time_base;
  // The program stream muxer wants the decoder buffer size.
  size_t cpbSize = 0;
  if (AVCPBProperties* cpb = av_cpb_properties_alloc(&cpbSize)) {
    cpb->buffer_size = 224 * 1024 * 8;
    // On success the stream owns the block; it is freed here only when the call fails.
    if (av_stream_add_side_data(e.vs, AV_PKT_DATA_CPB_PROPERTIES, reinterpret_cast<uint8_t*>(cpb), cpbSize) < 0)
      av_free(cpb);
  }

  bool withSound = clip.toneHz > 0;
  if (withSound) {
    const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (!acodec) return {};
    e.as = avformat_new_stream(e.oc, nullptr);
    e.ac = avcodec_alloc_context3(acodec);
    if (!e.as || !e.ac) return {};
    e.ac->sample_fmt = AV_SAMPLE_FMT_S16;
    e.ac->sample_rate = clip.sampleRate;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    av_channel_layout_copy(&e.ac->ch_layout, &mono);
    e.ac->bit_rate = 64000;
    e.ac->time_base = AVRational{1, clip.sampleRate};
    if (avcodec_open2(e.ac, acodec, nullptr) < 0) return {};
    if (avcodec_parameters_from_context(e.as->codecpar, e.ac) < 0) return {};
    e.as->time_base = e.ac->time_base;
  }

  if (avio_open_dyn_buf(&e.oc->pb) < 0) return {};
  e.dynOpen = true;
  if (avformat_write_header(e.oc, nullptr) < 0) return {};

  e.pkt = av_packet_alloc();
  e.vframe = av_frame_alloc();
  if (!e.pkt || !e.vframe) return {};
  e.vframe->format = AV_PIX_FMT_YUV420P;
  e.vframe->width = clip.width;
  e.vframe->height = clip.height;
  if (av_frame_get_buffer(e.vframe, 0) < 0) return {};
  e.sws = sws_getContext(clip.width, clip.height, AV_PIX_FMT_RGB32, clip.width, clip.height, AV_PIX_FMT_YUV420P,
                         SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!e.sws) return {};

  // Sound as long as the picture, rounded down: 50 frames at 25 a second and 44100 Hz make 88200
  // samples. The 64-bit product cannot overflow before the division.
  int64_t totalSamples = withSound ? int64_t(clip.frames) * clip.sampleRate / clip.fps : 0;
  int frameSize = 0;
  if (withSound) {
    e.aframe = av_frame_alloc();
    if (!e.aframe) return {};
    // The encoder takes blocks of a fixed size; 1152 samples is the MPEG-1 layer II frame.
    frameSize = e.ac->frame_size > 0 ? e.ac->frame_size : 1152;
    e.aframe->format = AV_SAMPLE_FMT_S16;
    e.aframe->nb_samples = frameSize;
    e.aframe->sample_rate = clip.sampleRate;
    av_channel_layout_copy(&e.aframe->ch_layout, &e.ac->ch_layout);
    if (av_frame_get_buffer(e.aframe, 0) < 0) return {};
  }

  std::vector<uint32_t> argb(size_t(clip.width) * clip.height);
  int videoDone = 0;
  int64_t samplesDone = 0;
  const double kPi = 3.14159265358979323846;
  // Interleave by time: whichever stream is behind gets the next frame.
  while (videoDone < clip.frames || samplesDone < totalSamples) {
    double vt = double(videoDone) / clip.fps;
    // Without sound the audio time lies far in the future, so the picture branch is always taken.
    double at = withSound ? double(samplesDone) / clip.sampleRate : 1e30;
    // Pictures win ties and also run on once the sound is complete. At 25 frames a second and
    // 44100 Hz, picture 0 is followed by two sound blocks (up to 0.052 s) before picture 1, due at
    // 0.04 s.
    if (videoDone < clip.frames && (vt <= at || samplesDone >= totalSamples)) {
      PaintFrame(clip, videoDone, argb);
      // The encoder may still hold a reference to the last frame's buffer; this call gives the
      // frame a buffer of its own before it is overwritten.
      if (av_frame_make_writable(e.vframe) < 0) return {};
      const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(argb.data())};
      int srcStride[1] = {clip.width * 4};
      sws_scale(e.sws, src, srcStride, 0, clip.height, e.vframe->data, e.vframe->linesize);
      e.vframe->pts = videoDone;
      if (!e.Encode(e.vc, e.vs, e.vframe)) return {};
      ++videoDone;
    } else {
      if (av_frame_make_writable(e.aframe) < 0) return {};
      auto* s = reinterpret_cast<int16_t*>(e.aframe->data[0]);
      for (int i = 0; i < frameSize; ++i) {
        int64_t n = samplesDone + i;
        // The last block is filled up with silence: 88200 samples need 77 blocks of 1152, whose
        // final 504 samples are zero. Taking the phase from the absolute sample number keeps the
        // sine continuous across blocks.
        double v = n < totalSamples ? std::sin(2 * kPi * clip.toneHz * double(n) / clip.sampleRate) : 0.0;
        s[i] = int16_t(std::lround(v * clip.toneLevel * 32767));
      }
      e.aframe->pts = samplesDone;
      if (!e.Encode(e.ac, e.as, e.aframe)) return {};
      samplesDone += frameSize;
    }
  }
  // A null frame drains what the encoder still holds; these packets must reach the muxer before
  // the trailer.
  if (!e.Encode(e.vc, e.vs, nullptr)) return {};
  if (withSound && !e.Encode(e.ac, e.as, nullptr)) return {};
  if (av_write_trailer(e.oc) < 0) return {};

  uint8_t* buf = nullptr;
  // Closing hands the bytes to buf, which is now the caller's to free. Clearing dynOpen keeps the
  // destructor from closing the buffer a second time.
  int size = avio_close_dyn_buf(e.oc->pb, &buf);
  e.dynOpen = false;
  e.oc->pb = nullptr;
  std::vector<uint8_t> out;
  if (buf && size > 0) out.assign(buf, buf + size);
  av_free(buf);
  return out;
}

bool WriteMpegFile(const MpegClip& clip, const std::string& hostPath) {
  std::vector<uint8_t> bytes = WriteMpeg(clip);
  if (bytes.empty()) return false;
  FILE* f = std::fopen(hostPath.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that it runs even after a short write; its result counts because
  // buffered bytes may be written only then.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace kit
