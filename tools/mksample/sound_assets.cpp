// Sounds of the sample installation: ten short looping tunes "bgm\\01.wav"
// to "bgm\\10.wav" and the interface effects in "data\\sedata.qvm", all
// generated here (sine voices with simple envelopes).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/kit/qvmg_writer.h"
#include "tests/kit/wav_writer.h"
#include "tools/mksample/sample_builder.h"

namespace {

// Builds each sound as a buffer of doubles, into which AddNote and Sweep mix their voices, and
// turns it into 16-bit samples last. ToPcm scales by the buffer's own peak, so a level sets the
// balance inside one sound, not its loudness against others. Tunes become loose files, while the
// effects go into one bank in index order. Melodies and noise start from fixed seeds, so a rebuild
// repeats them.
constexpr uint32_t kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// Twelve semitones double the pitch: 0 gives 440 Hz, 12 gives 880 and -12 gives 220.
double NoteHz(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// Adds a note with a short attack and an exponential decay.
void AddNote(std::vector<double>& buf, double startSec, double lenSec, double hz, double level, double harmonics) {
  const size_t from = size_t(startSec * kRate);
  const size_t n = size_t(lenSec * kRate);
  for (size_t i = 0; i < n && from + i < buf.size(); ++i) {
    const double t = double(i) / kRate;
    // Three factors shape the note: a 10 ms rise, a decay to about 5 % (e^-3) at its end, and a
    // linear fade over the last 200 samples, about 9 ms, so that it does not stop with a click.
    const double env = std::min(1.0, t / 0.01) * std::exp(-3.0 * t / lenSec) * std::min(1.0, double(n - i) / 200.0);
    const double w = 2.0 * kPi * hz * t;
    buf[from + i] += level * env * (std::sin(w) + harmonics * std::sin(2.0 * w) + harmonics * 0.5 * std::sin(3.0 * w));
  }
}

std::vector<int16_t> ToPcm(const std::vector<double>& buf) {
  // The tiny starting peak keeps a silent buffer from dividing by zero.
  double peak = 1e-9;
  for (double v : buf) peak = std::max(peak, std::abs(v));
  std::vector<int16_t> out(buf.size());
  for (size_t i = 0; i < buf.size(); ++i) out[i] = int16_t(std::lround(buf[i] / peak * 14000.0));
  return out;
}

// Tune n: a pentatonic melody over a bass line, in a key and tempo of its
// own, two bars long so that it loops.
std::vector<int16_t> Tune(int n) {
  static const int kScale[] = {0, 2, 4, 7, 9, 12, 14, 16};
  // Tune 1 has a beat of 0.28 s, so its 16 steps last 4.48 s; its key is -12 + 5, or 7 semitones
  // below A4.
  const double beat = 0.25 + 0.03 * (n % 4);
  const int steps = 16;
  const int key = -12 + (n * 5) % 12;
  std::vector<double> buf(size_t(beat * steps * kRate), 0.0);
  uint32_t seed = 0x9E3779B9u * uint32_t(n + 1);
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    // The upper half is used because the low bits of such a generator repeat after very few draws.
    return seed >> 16;
  };
  int degree = 2;
  for (int s = 0; s < steps; ++s) {
    // The melody moves at most two degrees a step, and the clamp keeps the index inside the eight
    // entries of kScale.
    degree = std::clamp(degree + int(next() % 5) - 2, 0, 7);
    if (s == steps - 1) degree = 0;  // home at the end of the loop
    if (next() % 6 != 0) AddNote(buf, s * beat, beat * 0.95, NoteHz(key + kScale[degree]), 0.5, 0.3);
    if (s % 4 == 0) {
      // The bass alternates between the key note and one 5 semitones above it in odd tunes, 7 in
      // even ones.
      const int root = (s / 4) % 2 == 0 ? 0 : (n % 2 ? 5 : 7);
      AddNote(buf, s * beat, beat * 3.8, NoteHz(key - 24 + root), 0.45, 0.1);
    }
  }
  return ToPcm(buf);
}

std::vector<double> Silence(double sec) { return std::vector<double>(size_t(sec * kRate), 0.0); }

void Sweep(std::vector<double>& buf, double fromHz, double toHz, double level) {
  double phase = 0;
  const size_t n = buf.size();
  for (size_t i = 0; i < n; ++i) {
    const double f = fromHz + (toHz - fromHz) * double(i) / double(n);
    // The phase is summed sample by sample because the frequency changes; multiplying the current
    // frequency by the elapsed time would bend the sweep away from its end pitch.
    phase += 2.0 * kPi * f / kRate;
    const double env = std::min(1.0, double(i) / 60.0) * std::min(1.0, double(n - i) / 200.0);
    buf[i] += level * env * std::sin(phase);
  }
}

std::vector<uint8_t> Effect(int index) {
  std::vector<double> b;
  switch (index) {
    case 0:  // hover
      b = Silence(0.04);
      AddNote(b, 0, 0.04, 1760, 0.5, 0);
      break;
    case 1:  // press
      b = Silence(0.07);
      Sweep(b, 900, 600, 0.8);
      break;
    case 2:
      b = Silence(0.08);
      AddNote(b, 0, 0.08, 1320, 0.6, 0.2);
      break;
    case 3:  // open
      b = Silence(0.16);
      Sweep(b, 400, 1200, 0.7);
      break;
    case 4:  // close
      b = Silence(0.16);
      Sweep(b, 1200, 400, 0.7);
      break;
    case 5:  // page change
      b = Silence(0.13);
      AddNote(b, 0, 0.06, 660, 0.6, 0.2);
      AddNote(b, 0.06, 0.07, 990, 0.6, 0.2);
      break;
    case 6:  // refusal
      b = Silence(0.2);
      // The sign flips every 50 samples, which makes a square wave of 220.5 Hz.
      for (size_t i = 0; i < b.size(); ++i) b[i] = (i / 50) % 2 ? 0.3 : -0.3;
      break;
    case 7:  // confirm
      b = Silence(0.3);
      // The offsets come out as 3, 7 and 10 semitones, a major chord entered note by note. The
      // last note ends at 0.27 s, inside the buffer.
      for (int k = 0; k < 3; ++k) AddNote(b, k * 0.07, 0.23 - k * 0.05, NoteHz(3 + 4 * k - (k == 2)), 0.5, 0.2);
      break;
    case 8:  // cancel
      b = Silence(0.18);
      AddNote(b, 0, 0.09, 880, 0.5, 0.2);
      AddNote(b, 0.09, 0.09, 587, 0.5, 0.2);
      break;
    case 9: {  // burst
      b = Silence(0.25);
      uint32_t s = 12345;
      for (size_t i = 0; i < b.size(); ++i) {
        s = s * 1103515245u + 12345u;
        b[i] = (double((s >> 16) & 0x7FFF) / 16384.0 - 1.0) * std::exp(-8.0 * double(i) / b.size());
      }
      break;
    }
    case 10:
      b = Silence(0.3);
      Sweep(b, 300, 1500, 0.6);
      break;
    case 11:  // thump
      b = Silence(0.12);
      Sweep(b, 160, 50, 0.9);
      break;
    case 12:
      b = Silence(0.15);
      for (int k = 0; k < 3; ++k) AddNote(b, k * 0.05, 0.04, 1500, 0.5, 0);
      break;
    case 13:  // warble
      b = Silence(0.25);
      for (size_t i = 0; i < b.size(); ++i)
        b[i] = 0.5 * std::sin(2 * kPi * (700 + 150 * std::sin(2 * kPi * 18 * i / kRate)) * i / kRate);
      break;
    case 14:
      b = Silence(0.1);
      Sweep(b, 2500, 300, 0.6);
      break;
    default:  // soft chord
      b = Silence(0.4);
      for (int k : {0, 4, 7}) AddNote(b, 0, 0.4, NoteHz(k - 9), 0.3, 0.1);
      break;
  }
  auto pcm = ToPcm(b);
  if (index == 6 || index == 9) {  // a few in 8-bit, as old banks have them
    std::vector<uint8_t> u8(pcm.size());
    // 8-bit WAV samples are unsigned around 128: a peak of 14000 shifts down to 54 and is stored
    // as 182.
    for (size_t i = 0; i < pcm.size(); ++i) u8[i] = uint8_t((pcm[i] >> 8) + 128);
    return kit::Pcm8Wav(1, kRate, u8);
  }
  return kit::Pcm16Wav(1, kRate, pcm);
}

}  // namespace

SAMPLE_STEP(sound) {
  for (int n = 1; n <= 10; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "bgm\\%02d.wav", n);
    auto tune = Tune(n);
    if (n >= 9) {
      // Two in IMA ADPCM, stereo, to exercise the decoder.
      std::vector<int16_t> stereo(tune.size() * 2);
      for (size_t i = 0; i < tune.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = tune[i];
      b.AddFile(name, kit::ImaAdpcmWav(2, kRate, stereo));
    } else {
      b.AddFile(name, kit::Pcm16Wav(1, kRate, tune));
    }
  }
  std::vector<std::vector<uint8_t>> effects;
  // The position in this list is the effect's index in the bank, so reordering would change which
  // sound a number plays. Index 15 takes the default case.
  for (int i = 0; i < 16; ++i) effects.push_back(Effect(i));
  b.AddFile("data\\sedata.qvm", kit::QvmgBank(effects));
}
