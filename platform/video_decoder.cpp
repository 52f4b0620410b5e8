/*
 * Plays an MPEG movie in step with a clock the caller supplies: one worker thread decodes ahead,
 * puts the due picture on show and writes the due sound. Open finds the streams and decodes a
 * first picture on the calling thread, then hands the FFmpeg state to the worker. Run, Pause, Stop
 * and Rewind publish a position under mu and wake the worker; Tick does so too and waits briefly
 * for it to catch up. Pictures cross threads by swapping a buffer index under frameMu, which
 * LockFrame holds for the reader. Close joins the worker before anything is freed.
 */
#include "platform/video_decoder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/window.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace plat {
namespace {

constexpr int kQueue = 6;                 // pictures decoded ahead
constexpr int kPool = kQueue + 1;         // plus the one on show
constexpr size_t kScalerSlack = 64;       // pixels behind each picture buffer
constexpr uint32_t kAudioAheadMs = 400;   // sound decoded ahead of its time
constexpr uint32_t kAudioFifoMs = 3000;   // sound held at most
constexpr int kCueSteps = 4000;           // steps taken to find the first picture
constexpr size_t kMaxPackets = 512;       // picture packets held while sound is read ahead
constexpr auto kCatchUpWait = std::chrono::milliseconds(200);

bool IsMpegVideo(AVCodecID id) { return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO; }
bool IsMpegAudio(AVCodecID id) { return id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3; }

// Returns null when there is no decoder or it does not open; avcodec_free_context also nulls c, so
// the last return covers a failed open.
AVCodecContext* OpenDecoder(AVStream* st) {
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return nullptr;
  if (avcodec_parameters_to_context(c, st->codecpar) < 0) {
    avcodec_free_context(&c);
    return nullptr;
  }
  c->thread_count = 1;
  c->pkt_timebase = st->time_base;
  if (avcodec_open2(c, codec, nullptr) < 0) avcodec_free_context(&c);
  return c;
}

}  // namespace

// Each pool buffer is on the free list, in the queue or on show as front. Between steps freeCount
// + qCount + 1 equals kPool, so the scaler never writes into a buffer that is queued or being
// read.
struct VideoDecoder::Impl {
  // --- FFmpeg state: the opener, then only the worker ---
  AVFormatContext* fmt = nullptr;
  AVCodecContext* vdec = nullptr;
  AVCodecContext* adec = nullptr;
  int vIndex = -1, aIndex = -1;
  SwsContext* sws = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* pkt = nullptr;
  AVFrame* frame = nullptr;
  int64_t originUs = 0;
  int w = 0, h = 0;
  int64_t frameDurMs = 40;
  MovieAudioOut* audio = nullptr;
  int outRate = 0, outCh = 0;
  std::string hostPath;

  // Pictures: pool buffers, the worker's queue of (buffer, time).
  std::vector<std::vector<uint32_t>> pool;
  struct Queued {
    int buf;
    int64_t ms;
  };
  Queued queue[kQueue];
  int qHead = 0, qCount = 0;
  int freeBufs[kPool];
  int freeCount = 0;
  int64_t lastVideoMs = -1;
  int64_t videoEndMs = 0;
  // Sound: a FIFO of converted samples; fifoStart is the sample index
  // (from the origin) of its first frame.
  std::vector<int16_t> fifo;
  size_t fifoCap = 0, fifoRead = 0, fifoCount = 0;
  int64_t fifoStart = 0;
  bool audioAnchored = false;
  std::vector<int16_t> convBuf;
  int64_t audioEndMs = 0;
  // Picture packets read but not yet decoded (the sound may lie ahead of
  // the pictures in the file).
  AVPacket* vPackets[kMaxPackets] = {};
  size_t vpHead = 0, vpCount = 0;
  bool demuxEof = false;  // the file is read and the sound decoder drained
  bool videoDone = false;  // the picture decoder is drained as well
  bool endedThisGen = false;
  bool shownAny = false;

  // --- shared with the window thread, under mu ---
  std::mutex mu;
  std::condition_variable wake;  // the worker waits on it
  std::condition_variable done;  // Tick waits on it
  bool quit = false;
  bool running = false;
  int64_t playMs = 0;
  uint32_t gen = 0;      // bumped by every rewind
  uint64_t version = 0;  // bumped by every change the worker must see
  int64_t caughtMs = -1;
  uint32_t caughtGen = 0;
  Window* notifyWin = nullptr;
  uint32_t notifyMsg = 0;
  std::atomic<int> completions{0};

  // The picture on show, under frameMu.
  std::mutex frameMu;
  int front = 0;
  uint32_t serial = 0;

  // Window thread's clock.
  bool clockRunning = false;
  uint32_t runStartMs = 0;
  int64_t basePosMs = 0;
  int64_t lastPos = 0;

  std::thread worker;

  ~Impl() { Free(); }

  // Also runs on a half-opened Impl, as the FFmpeg free functions accept null. The worker must
  // have ended by then, since it uses these fields without a lock.
  void Free() {
    DropPackets();
    for (AVPacket*& p : vPackets) av_packet_free(&p);
    sws_freeContext(sws);
    sws = nullptr;
    swr_free(&swr);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&vdec);
    avcodec_free_context(&adec);
    avformat_close_input(&fmt);
  }

  // Milliseconds from the movie's start. With a time base of 1/90000 and originUs 500000, ts 54000
  // is 600000 us and gives 100. A missing timestamp gives -1, which callers treat like a time
  // before the start.
  int64_t ToMs(int64_t ts, AVRational tb) const {
    if (ts == AV_NOPTS_VALUE) return -1;
    int64_t us = av_rescale_q(ts, tb, AVRational{1, 1000000});
    return (us - originUs) / 1000;
  }

  bool OpenFormat() {
    AVDictionary* opts = nullptr;
    // Only local files of the MPEG family: a movie file must never make
    // the demuxer reach for other protocols or formats.
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    av_dict_set(&opts, "format_whitelist", "mpeg,mpegvideo", 0);
    av_dict_set(&opts, "codec_whitelist", "mpeg1video,mpeg2video,mp1,mp1float,mp2,mp2float,mp3,mp3float", 0);
    int r = avformat_open_input(&fmt, hostPath.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (r < 0) return false;
    return true;
  }

  bool Open(MovieAudioOut* out) {
    if (!OpenFormat()) return false;
    if (avformat_find_stream_info(fmt, nullptr) < 0) return false;
    vIndex = -1;
    aIndex = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
      AVCodecParameters* p = fmt->streams[i]->codecpar;
      if (vIndex < 0 && p->codec_type == AVMEDIA_TYPE_VIDEO && IsMpegVideo(p->codec_id)) vIndex = int(i);
      if (aIndex < 0 && p->codec_type == AVMEDIA_TYPE_AUDIO && IsMpegAudio(p->codec_id)) aIndex = int(i);
    }
    if (vIndex < 0) return false;
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
      if (int(i) != vIndex && int(i) != aIndex) fmt->streams[i]->discard = AVDISCARD_ALL;
    AVStream* vs = fmt->streams[vIndex];
    w = vs->codecpar->width;
    h = vs->codecpar->height;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || int64_t(w) * h > kMaxPixels) return false;
    vdec = OpenDecoder(vs);
    if (!vdec) return false;
    AVRational fr = av_guess_frame_rate(fmt, vs, nullptr);
    // 25 frames a second give 40 ms, 30000/1001 gives 33. Without a usable rate the default of 40
    // stays.
    if (fr.num > 0 && fr.den > 0) frameDurMs = std::clamp<int64_t>(int64_t(1000) * fr.den / fr.num, 1, 1000);
    originUs = fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0;

    // Sound is optional: without an output, with a rate or channel count outside these bounds, or
    // with a decoder that does not open, the movie plays silent and the stream is discarded below.
    if (out && aIndex >= 0) {
      int rate = out->Rate(), ch = out->Channels();
      if (rate >= 8000 && rate <= 192000 && (ch == 1 || ch == 2)) {
        adec = OpenDecoder(fmt->streams[aIndex]);
        if (adec) {
          audio = out;
          outRate = rate;
          outCh = ch;
        }
      }
    }
    if (!adec && aIndex >= 0) {
      fmt->streams[aIndex]->discard = AVDISCARD_ALL;
      aIndex = -1;
    }

    pkt = av_packet_alloc();
    frame = av_frame_alloc();
    if (!pkt || !frame) return false;
    // The scaler's vector code may write a little past the last row, so
    // every picture buffer has slack behind it.
    pool.assign(kPool, std::vector<uint32_t>(size_t(w) * h + kScalerSlack, 0xFF000000u));
    front = 0;
    freeCount = 0;
    for (int i = 1; i < kPool; ++i) freeBufs[freeCount++] = i;
    // Pool and FIFO must exist before the cueing loop, whose steps already fill both. At 44100 Hz
    // fifoCap is 132300 frames.
    if (audio) {
      fifoCap = size_t(outRate) * kAudioFifoMs / 1000;
      fifo.assign(fifoCap * outCh, 0);
    }
    // Cue: the first picture must come out, or the file is no movie.
    for (int i = 0; i < kCueSteps && qCount == 0 && Step(true, false); ++i) {
    }
    return qCount > 0;
  }

  // --- worker side ---

  void QueuePicture() {
    if (freeCount == 0 || qCount == kQueue) return;  // no room: dropped
    int64_t ms = ToMs(frame->best_effort_timestamp, fmt->streams[vIndex]->time_base);
    // A picture without a usable time follows the last one by one frame's length: after 80 with 40
    // ms frames it gets 120. Times must not run backwards, because PresentDue stops at the first
    // queued picture that lies ahead.
    if (ms < 0) ms = lastVideoMs < 0 ? 0 : lastVideoMs + frameDurMs;
    if (ms < lastVideoMs) ms = lastVideoMs;
    if (frame->width <= 0 || frame->height <= 0 || frame->width > kMaxSide || frame->height > kMaxSide) return;
    // The target is w by h whatever size the decoder delivers, so a stream that changes size
    // midway still fits the pool buffers.
    sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), w, h,
                               AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) return;
    int buf = freeBufs[--freeCount];
    uint32_t* px = pool[buf].data();
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(px), nullptr, nullptr, nullptr};
    int dstStride[4] = {w * 4, 0, 0, 0};
    if (sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride) <= 0) {
      freeBufs[freeCount++] = buf;
      return;
    }
    for (size_t i = 0, n = size_t(w) * h; i < n; ++i) px[i] |= 0xFF000000u;
    queue[(qHead + qCount) % kQueue] = {buf, ms};
    ++qCount;
    lastVideoMs = ms;
    videoEndMs = std::max(videoEndMs, ms + frameDurMs);
  }

  bool SetUpResampler() {
    swr_free(&swr);
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, outCh);
    int r = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, outRate, &frame->ch_layout,
                                AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    if (r < 0 || !swr || swr_init(swr) < 0) {
      swr_free(&swr);
      return false;
    }
    return true;
  }

  // Keeps the newest fifoCap frames and moves fifoStart past whatever is lost, so fifoStart +
  // fifoCount still grows by exactly the frames pushed and the rest keeps its time. With fifoCap
  // 10, start 0 and 8 frames held, pushing 4 drops 2: start becomes 2, the count 10 and the end
  // 12.
  void FifoPush(const int16_t* s, size_t frames) {
    if (frames > fifoCap) {
      size_t skip = frames - fifoCap;
      s += skip * outCh;
      fifoStart += int64_t(skip);
      frames = fifoCap;
    }
    if (fifoCount + frames > fifoCap) {  // full: the oldest go
      size_t drop = fifoCount + frames - fifoCap;
      fifoRead = (fifoRead + drop) % fifoCap;
      fifoCount -= drop;
      fifoStart += int64_t(drop);
    }
    size_t wpos = (fifoRead + fifoCount) % fifoCap;
    for (size_t i = 0; i < frames; ++i) {
      std::copy(s + i * outCh, s + (i + 1) * outCh, fifo.data() + wpos * outCh);
      wpos = wpos + 1 == fifoCap ? 0 : wpos + 1;
    }
    fifoCount += frames;
  }

  void QueueSound() {
    int ch = frame->ch_layout.nb_channels;
    if (ch < 1 || ch > 8 || frame->sample_rate < 1000 || frame->sample_rate > 192000 || frame->nb_samples <= 0)
      return;
    // The resampler follows the stream's format, which may change.
    bool same = swr != nullptr;
    if (same) {
      int64_t inRate = 0;
      av_opt_get_int(swr, "in_sample_rate", 0, &inRate);
      int64_t inFmt = 0;
      av_opt_get_int(swr, "in_sample_fmt", 0, &inFmt);
      AVChannelLayout inLayout{};
      same = inRate == frame->sample_rate && inFmt == frame->format &&
             av_opt_get_chlayout(swr, "in_chlayout", 0, &inLayout) >= 0 &&
             av_channel_layout_compare(&inLayout, &frame->ch_layout) == 0;
      av_channel_layout_uninit(&inLayout);
    }
    if (!same && !SetUpResampler()) return;
    // Only the first sound after a reset is placed by its timestamp; later samples simply follow
    // on. A first frame at 500 ms and 44100 Hz puts fifoStart at 22050.
    if (!audioAnchored) {
      int64_t ms = ToMs(frame->best_effort_timestamp, fmt->streams[aIndex]->time_base);
      fifoStart = std::max<int64_t>(0, ms) * outRate / 1000;
      fifoRead = 0;
      fifoCount = 0;
      audioAnchored = true;
    }
    int maxOut = swr_get_out_samples(swr, frame->nb_samples);
    if (maxOut <= 0) return;
    if (convBuf.size() < size_t(maxOut) * outCh) convBuf.resize(size_t(maxOut) * outCh);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(convBuf.data())};
    int got = swr_convert(swr, out, maxOut, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (got <= 0) return;
    FifoPush(convBuf.data(), size_t(got));
    audioEndMs = std::max(audioEndMs, (fifoStart + int64_t(fifoCount)) * 1000 / outRate);
  }

  void Receive(AVCodecContext* c, bool isVideo) {
    for (;;) {
      int r = avcodec_receive_frame(c, frame);
      if (r < 0) return;
      if (isVideo)
        QueuePicture();
      else
        QueueSound();
      av_frame_unref(frame);
    }
  }

  // The held packets' structs are kept for reuse.
  void DropPackets() {
    for (; vpCount > 0; --vpCount, vpHead = (vpHead + 1) % kMaxPackets) av_packet_unref(vPackets[vpHead]);
    vpHead = 0;
  }

  // Decodes the next held picture packet; with the file read and none
  // held, drains the picture decoder.
  void DecodeVideo() {
    if (vpCount > 0) {
      AVPacket* p = vPackets[vpHead];
      vpHead = (vpHead + 1) % kMaxPackets;
      --vpCount;
      avcodec_send_packet(vdec, p);  // a packet it refuses is skipped
      av_packet_unref(p);
      Receive(vdec, true);
      return;
    }
    // The null packet starts draining, which releases the pictures the decoder held back. After
    // that it takes no packets until SeekToStart flushes it.
    avcodec_send_packet(vdec, nullptr);
    Receive(vdec, true);
    videoDone = true;
  }

  // Reads one packet: pictures are held, sound is decoded at once.
  void Demux() {
    int r = av_read_frame(fmt, pkt);
    // Any read error counts as the end of the file. The sound decoder is drained first, so
    // demuxEof also means that no more sound will come.
    if (r < 0) {
      if (adec) {
        avcodec_send_packet(adec, nullptr);
        Receive(adec, false);
      }
      demuxEof = true;
      return;
    }
    if (pkt->stream_index == vIndex && vpCount < kMaxPackets) {
      AVPacket*& held = vPackets[(vpHead + vpCount) % kMaxPackets];
      if (!held) held = av_packet_alloc();
      if (held) {
        av_packet_move_ref(held, pkt);
        ++vpCount;
      }
    } else if (adec && pkt->stream_index == aIndex) {
      avcodec_send_packet(adec, pkt);
      Receive(adec, false);
    }
    av_packet_unref(pkt);
  }

  // One step of decoding towards more pictures and/or more sound; false
  // when nothing more can be done for them.
  bool Step(bool wantVideo, bool wantSound) {
    // Held packets are decoded before more of the file is read. Reading stops at kMaxPackets, so a
    // request for sound alone can get false until pictures are used up; WriteDueSound counts that
    // case as ready, or the worker would never report itself caught up.
    if (wantVideo && qCount < kQueue && !videoDone && (vpCount > 0 || demuxEof)) {
      DecodeVideo();
      return true;
    }
    if (!demuxEof && (wantVideo || wantSound) && vpCount < kMaxPackets) {
      Demux();
      return true;
    }
    return false;
  }

  // Leaves front alone, so the old picture stays on show until PresentDue replaces it. Queued
  // buffers must return to the free list, or the pool would run dry after some rewinds.
  void ResetQueues() {
    for (; qCount > 0; --qCount, qHead = (qHead + 1) % kQueue) freeBufs[freeCount++] = queue[qHead].buf;
    qHead = 0;
    fifoRead = fifoCount = 0;
    fifoStart = 0;
    audioAnchored = false;
    lastVideoMs = -1;
    videoEndMs = audioEndMs = 0;
    DropPackets();
    demuxEof = false;
    videoDone = false;
    endedThisGen = false;
  }

  // Runs on the worker with mu released, because it may read the file and the window thread must
  // still be able to publish.
  void SeekToStart() {
    ResetQueues();
    if (audio) audio->Flush();
    int64_t target = fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0;
    if (av_seek_frame(fmt, -1, target, AVSEEK_FLAG_BACKWARD) < 0) {
      // No seeking in this stream: read it again from the start.
      avformat_close_input(&fmt);
      if (!OpenFormat() || avformat_find_stream_info(fmt, nullptr) < 0 || unsigned(vIndex) >= fmt->nb_streams) {
        // With both flags set Step does nothing, and as the end times were just reset to 0, the
        // worker treats the movie as finished.
        demuxEof = videoDone = true;
        return;
      }
      for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (int(i) != vIndex && int(i) != aIndex) fmt->streams[i]->discard = AVDISCARD_ALL;
    }
    // The decoders may hold frames of the previous run or be drained; without a flush a drained
    // one would refuse the new packets. The resampler is dropped for its leftover samples, and
    // QueueSound builds another.
    avcodec_flush_buffers(vdec);
    if (adec) avcodec_flush_buffers(adec);
    swr_free(&swr);
  }

  // Shows the last picture due at t; the earlier ones are skipped.
  void PresentDue(int64_t t) {
    // With t 100 and queued times 40, 80 and 120, the buffer of 40 is freed, 80 goes on show and
    // 120 stays queued.
    int due = -1;
    // The first picture shows as soon as it is there, as a cued movie does.
    while (qCount > 0 && (queue[qHead].ms <= t || !shownAny)) {
      shownAny = true;
      if (due >= 0) freeBufs[freeCount++] = due;
      due = queue[qHead].buf;
      qHead = (qHead + 1) % kQueue;
      --qCount;
    }
    if (due < 0) return;
    // The old front joins the free list only under frameMu, so a picture the reader has locked
    // cannot be overwritten. The swap waits until UnlockFrame.
    std::lock_guard<std::mutex> g(frameMu);
    freeBufs[freeCount++] = front;
    front = due;
    ++serial;
  }

  // Writes the sound due before t + the lead; true when all of it was there.
  bool WriteDueSound(int64_t t) {
    if (!audio || !audioAnchored) return !audio || demuxEof || vpCount == kMaxPackets;
    int64_t until = (t + int64_t(VideoDecoder::kAudioLeadMs)) * outRate / 1000;
    if (fifoStart < until && fifoCount > 0) {
      size_t n = size_t(std::min<int64_t>(int64_t(fifoCount), until - fifoStart));
      // Two rounds at most, the second when the data wraps: with fifoCap 10, fifoRead 8 and n 5 it
      // writes 2 frames, then 3.
      while (n > 0) {
        size_t run = std::min(n, fifoCap - fifoRead);
        audio->Write(fifo.data() + fifoRead * outCh, run);
        fifoRead = (fifoRead + run) % fifoCap;
        fifoCount -= run;
        fifoStart += int64_t(run);
        n -= run;
      }
    }
    return fifoStart + int64_t(fifoCount) >= until || demuxEof || vpCount == kMaxPackets;
  }

  int64_t EndMs() const { return std::max(videoEndMs, audio ? audioEndMs : 0); }

  // Each turn copies the shared state under mu, then works unlocked: it presents, writes sound and
  // takes a single decoding step. One step at a time lets it notice a quit, a rewind or a newer
  // position quickly. A changed gen means a rewind and is handled before anything else.
  void Worker() {
    std::unique_lock<std::mutex> lk(mu);
    uint32_t myGen = gen;
    while (!quit) {
      if (myGen != gen) {
        myGen = gen;
        lk.unlock();
        SeekToStart();
        lk.lock();
        continue;
      }
      // Remembered before the unlocked work, so a change published meanwhile makes the wait at the
      // bottom return at once instead of being missed.
      uint64_t seen = version;
      int64_t t = playMs;
      bool run = running;
      lk.unlock();

      PresentDue(t);
      bool soundReady = run ? WriteDueSound(t) : true;
      // Caught up: the picture due is on show, the next one waits in the
      // queue (or there is none), and the sound due is written.
      bool caught = (qCount > 0 || videoDone) && soundReady;
      if (!caught && Step(qCount == 0, !soundReady)) {
        lk.lock();
        continue;
      }
      // The end is reached when both decoders are drained, both queues are empty and the clock has
      // passed the last picture and sound. endedThisGen limits this to one completion per run
      // through the movie; ResetQueues clears it. The message is posted with mu released.
      if (videoDone && demuxEof && qCount == 0 && fifoCount == 0 && t >= EndMs() && !endedThisGen) {
        endedThisGen = true;
        completions.fetch_add(1);
        lk.lock();
        Window* win = notifyWin;
        uint32_t msg = notifyMsg;
        lk.unlock();
        if (win) win->Post(msg);
      }
      bool needSound = audio && (!audioAnchored || fifoStart + int64_t(fifoCount) <
                                                      (t + int64_t(kAudioAheadMs)) * outRate / 1000);

      lk.lock();
      // After a rewind in the meantime, t belongs to the old run and must not satisfy Tick, which
      // checks caughtGen as well as caughtMs.
      if (myGen == gen) {
        caughtMs = t;
        caughtGen = myGen;
        done.notify_all();
      }
      lk.unlock();
      // Ahead of time: decode on while there is room.
      bool more = Step(qCount < kQueue, needSound);
      lk.lock();
      if (more) continue;
      // Reached only when no step was possible or wanted. The worker has no clock of its own, so
      // it sleeps until something is published, normally by the next Tick.
      wake.wait(lk, [&] { return quit || version != seen; });
    }
  }

  // The caller must hold mu. Raising version is what ends the worker's wait; a notify alone would
  // leave it asleep.
  void Publish(int64_t pos) {
    playMs = pos;
    ++version;
    wake.notify_all();
  }

  // The unsigned subtraction survives a wrap of the millisecond counter: start 0xFFFFFFF0 and now
  // 0x10 give 32.
  int64_t PositionAt(uint32_t now) const {
    return basePosMs + (clockRunning ? int64_t(uint32_t(now - runStartMs)) : 0);
  }
};

MixerMovieAudio::MixerMovieAudio(AudioMixer& mixer) : m_mixer(mixer) {
  m_opened = m_mixer.Open();
  if (!m_opened) return;
  PcmFormat f;
  f.rate = AudioMixer::kRate;
  f.channels = AudioMixer::kChannels;
  f.bits = 16;
  m_voice = m_mixer.CreateStream(f);
}

MixerMovieAudio::~MixerMovieAudio() {
  if (m_voice != AudioMixer::kNoVoice) m_mixer.DestroyVoice(m_voice);
  if (m_opened) m_mixer.Close();
}

void MixerMovieAudio::Write(const int16_t* samples, size_t frames) {
  if (m_voice == AudioMixer::kNoVoice || m_paused.load() || frames == 0) return;
  // More than kRate frames queued is over a second of sound that has fallen behind, so the backlog
  // is thrown away before the new samples go in.
  if (m_mixer.StreamQueuedFrames(m_voice) > uint32_t(AudioMixer::kRate)) m_mixer.ClearStream(m_voice);
  size_t bytes = frames * size_t(AudioMixer::kChannels) * sizeof(int16_t);
  if (bytes > 0x7FFFFFFF) return;
  m_mixer.QueueStream(m_voice, samples, uint32_t(bytes));
}

void MixerMovieAudio::Flush() {
  if (m_voice != AudioMixer::kNoVoice) m_mixer.ClearStream(m_voice);
}

// The flag goes up before the flush, so that writes starting later do not refill the stream. It is
// atomic because the decoder's worker calls Write while the window thread pauses.
void MixerMovieAudio::SetPaused(bool paused) {
  m_paused.store(paused);
  if (paused) Flush();
}

VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() { Close(); }

// Closes the current movie first, even if the new one then fails to open. The audio output is
// borrowed and must live until Close, which still uses it. Impl::Open finishes before the thread
// starts, so the FFmpeg state needs no lock.
bool VideoDecoder::Open(std::string_view gamePath, MovieAudioOut* audio) {
  Close();
  // Damaged movies are expected; FFmpeg's reports about them are noise.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  auto impl = std::make_unique<Impl>();
  impl->hostPath = HostPath(gamePath);
  if (gamePath.empty()) return false;
  if (!FileExists(gamePath)) NoteMissing(gamePath);
  if (!FileExists(gamePath) || IsDirectory(gamePath)) return false;
  if (!impl->Open(audio)) return false;
  m = std::move(impl);
  Impl* p = m.get();
  p->worker = std::thread([p] { p->Worker(); });
  return true;
}

// The order matters: quit is set under mu so the worker cannot miss it, the join ends all writes,
// then the sound is silenced and the Impl freed. Destroying the Impl with its thread still
// joinable would terminate the process.
void VideoDecoder::Close() {
  if (!m) return;
  {
    std::lock_guard<std::mutex> g(m->mu);
    m->quit = true;
    m->wake.notify_all();
    m->done.notify_all();
  }
  if (m->worker.joinable()) m->worker.join();
  if (m->audio) {
    m->audio->SetPaused(true);
    m->audio->Flush();
  }
  m.reset();
}

bool VideoDecoder::IsOpen() const { return m != nullptr; }
int VideoDecoder::Width() const { return m ? m->w : 0; }
int VideoDecoder::Height() const { return m ? m->h : 0; }
bool VideoDecoder::HasAudio() const { return m && m->audio; }

void VideoDecoder::SetNotify(Window* window, uint32_t msg) {
  if (!m) return;
  std::lock_guard<std::mutex> g(m->mu);
  m->notifyWin = window;
  m->notifyMsg = msg;
}

// A repeated Run leaves the clock's start alone. The output is unpaused before running is set,
// because WriteDueSound takes samples out of the FIFO even when a paused output drops them.
void VideoDecoder::Run(uint32_t nowMs) {
  if (!m) return;
  if (!m->clockRunning) {
    m->clockRunning = true;
    m->runStartMs = nowMs;
  }
  if (m->audio) m->audio->SetPaused(false);
  std::lock_guard<std::mutex> g(m->mu);
  m->running = true;
  m->Publish(m->PositionAt(nowMs));
}

// Folds the elapsed time into basePosMs before the clock stops: base 1000, started at 5000 and
// paused at 5300, gives 1300.
void VideoDecoder::Pause(uint32_t nowMs) {
  if (!m) return;
  m->basePosMs = m->PositionAt(nowMs);
  m->clockRunning = false;
  if (m->audio) m->audio->SetPaused(true);
  std::lock_guard<std::mutex> g(m->mu);
  m->running = false;
  m->Publish(m->basePosMs);
}

// Takes no time argument, so it stands at the position of the last Tick. It does not go back to
// the start; that is Rewind's work.
void VideoDecoder::Stop() {
  if (!m) return;
  m->basePosMs = m->lastPos;
  m->clockRunning = false;
  if (m->audio) {
    m->audio->SetPaused(true);
    m->audio->Flush();
  }
  std::lock_guard<std::mutex> g(m->mu);
  m->running = false;
  m->Publish(m->basePosMs);
}

// The clock keeps its running or paused state and counts from 0 again. The seek itself happens on
// the worker, once it sees the new gen.
void VideoDecoder::Rewind(uint32_t nowMs) {
  if (!m) return;
  m->basePosMs = 0;
  m->runStartMs = nowMs;
  m->lastPos = 0;
  std::lock_guard<std::mutex> g(m->mu);
  ++m->gen;
  m->Publish(0);
}

bool VideoDecoder::IsRunning() const { return m && m->clockRunning; }

// Publishes only a changed position, and returns at once if the worker has already caught up with
// it in the current generation. On a timeout the previous picture simply stays on show.
void VideoDecoder::Tick(uint32_t nowMs) {
  if (!m) return;
  int64_t pos = m->PositionAt(nowMs);
  m->lastPos = pos;
  std::unique_lock<std::mutex> lk(m->mu);
  if (pos != m->playMs) m->Publish(pos);
  // A stalled worker must not hang the game: the wait is bounded.
  m->done.wait_for(lk, kCatchUpWait,
                   [&] { return m->quit || (m->caughtGen == m->gen && m->caughtMs >= pos); });
}

uint32_t VideoDecoder::PositionMs() const { return m ? uint32_t(std::max<int64_t>(0, m->lastPos)) : 0; }

bool VideoDecoder::TakeCompletion() {
  if (!m) return false;
  // Takes one completion at a time and never goes below zero; a failed exchange reloads n, so a
  // completion added by the worker meanwhile is not lost.
  int n = m->completions.load();
  while (n > 0 && !m->completions.compare_exchange_weak(n, n - 1)) {
  }
  return n > 0;
}

// With a movie open, frameMu stays locked until UnlockFrame, so each call needs its partner on the
// same thread. Unlock before Close, as the worker may be waiting for frameMu while Close joins it.
// The serial rises with each new picture, so an unchanged value means the pixels need no new
// upload.
const uint32_t* VideoDecoder::LockFrame(uint32_t* serial) {
  if (!m) {
    if (serial) *serial = 0;
    return nullptr;
  }
  m->frameMu.lock();
  if (serial) *serial = m->serial;
  return m->pool[m->front].data();
}

void VideoDecoder::UnlockFrame() {
  if (m) m->frameMu.unlock();
}

}  // namespace plat
