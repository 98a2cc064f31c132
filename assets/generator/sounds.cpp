// The eight sounds, synthesised: chiptune and bell tones for the tunes,
// formant voices for the shouts, shaped noise for the splashes. Levels are in
// dB below full scale, measured as the loudness of 25 ms stretches.
#include <algorithm>
#include <cmath>
#include <functional>

#include "assets/generator/assetgen.h"

namespace potamop::assetgen {
namespace {

using Signal = std::vector<double>;
constexpr double kRate = kSampleRate;
constexpr double kPi = 3.14159265358979323846;

double Db(double db) { return std::pow(10.0, db / 20.0); }

// A deterministic noise source, uniform in -1..1.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : seed_(seed) {}
  double operator()() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<double>(seed_ >> 8) / 8388608.0 - 1.0;
  }

 private:
  std::uint32_t seed_;
};

// Second-order filter sections (the usual audio cookbook forms).
class Biquad {
 public:
  static Biquad BandPass(double freq, double q) {
    const double w = 2 * kPi * freq / kRate, alpha = std::sin(w) / (2 * q);
    return Biquad(alpha, 0, -alpha, 1 + alpha, -2 * std::cos(w), 1 - alpha);
  }
  static Biquad HighPass(double freq, double q) {
    const double w = 2 * kPi * freq / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    return Biquad((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
  }
  static Biquad LowPass(double freq, double q) {
    const double w = 2 * kPi * freq / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    return Biquad((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
  }
  double operator()(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
    return y;
  }

 private:
  Biquad(double b0, double b1, double b2, double a0, double a1, double a2)
      : b0_(b0 / a0), b1_(b1 / a0), b2_(b2 / a0), a1_(a1 / a0), a2_(a2 / a0) {}
  double b0_, b1_, b2_, a1_, a2_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A formant resonator with unit gain at 0 Hz whose centre and bandwidth may
// change from sample to sample.
class Resonator {
 public:
  double operator()(double x, double freq, double bandwidth) {
    const double r = std::exp(-kPi * bandwidth / kRate);
    const double a1 = -2 * r * std::cos(2 * kPi * freq / kRate), a2 = r * r;
    const double y = (1 + a1 + a2) * x - a1 * y1_ - a2 * y2_;
    y2_ = y1_, y1_ = y;
    return y;
  }

 private:
  double y1_ = 0, y2_ = 0;
};

// Piecewise-linear curve through (time, value) points.
double Curve(const std::vector<std::pair<double, double>>& pts, double t) {
  if (t <= pts.front().first) return pts.front().second;
  for (std::size_t i = 1; i < pts.size(); ++i) {
    if (t <= pts[i].first) {
      const double f = (t - pts[i - 1].first) / (pts[i].first - pts[i - 1].first);
      return pts[i - 1].second + (pts[i].second - pts[i - 1].second) * f;
    }
  }
  return pts.back().second;
}

// Rides the gain so that the loudness follows `target` (dB over time): the
// local loudness is taken over `window` seconds around each sample.
void LevelTo(Signal& x, const std::function<double(double)>& target, double window) {
  const int n = static_cast<int>(x.size());
  const int half = std::max(1, static_cast<int>(window * kRate / 2));
  std::vector<double> sum(static_cast<std::size_t>(n) + 1, 0.0);
  for (int i = 0; i < n; ++i)
    sum[static_cast<std::size_t>(i) + 1] =
        sum[static_cast<std::size_t>(i)] + x[static_cast<std::size_t>(i)] * x[static_cast<std::size_t>(i)];
  Signal out(x.size());
  for (int i = 0; i < n; ++i) {
    const int a = std::max(0, i - half), b = std::min(n, i + half);
    const double rms =
        std::sqrt((sum[static_cast<std::size_t>(b)] - sum[static_cast<std::size_t>(a)]) / (b - a));
    const double gain = std::min(Db(target(i / kRate)) / std::max(rms, 1e-6), 60.0);
    out[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)] * gain;
  }
  x = std::move(out);
}

double Rms(const Signal& x, std::size_t from, std::size_t to) {
  double s = 0;
  for (std::size_t i = from; i < to; ++i) s += x[i] * x[i];
  return std::sqrt(s / static_cast<double>(to - from));
}

void Scale(Signal& x, double gain) {
  for (double& v : x) v *= gain;
}

// Takes out any standing offset (a gentle high-pass below about 35 Hz).
void RemoveDc(Signal& x) {
  double prev_in = 0, prev_out = 0;
  for (double& v : x) {
    const double out = v - prev_in + 0.99 * prev_out;
    prev_in = v;
    v = prev_out = out;
  }
}

// Short linear fades at both ends, in seconds, so nothing clicks.
void Fades(Signal& x, double in, double out) {
  const std::size_t n = x.size();
  const auto fi = static_cast<std::size_t>(in * kRate), fo = static_cast<std::size_t>(out * kRate);
  for (std::size_t i = 0; i < fi && i < n; ++i) x[i] *= static_cast<double>(i) / fi;
  for (std::size_t i = 0; i < fo && i < n; ++i) x[n - 1 - i] *= static_cast<double>(i) / fo;
}

// Linear up to 0.6 of full scale, then bending smoothly towards full scale
// without ever reaching it: loud chords saturate instead of clipping.
double SoftKnee(double v) {
  const double a = std::abs(v);
  if (a <= 0.6) return v;
  return std::copysign(0.6 + 0.4 * std::tanh((a - 0.6) / 0.4), v);
}

std::vector<std::int16_t> ToPcm(const Signal& x) {
  std::vector<std::int16_t> out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    out[i] = static_cast<std::int16_t>(std::lround(std::clamp(x[i], -1.0, 1.0) * 32767.0));
  }
  return out;
}

// A band-limited tone from harmonic amplitudes, added into `x` from `start`
// for `length` seconds with a quick attack, an exponential decay (time
// constant `decay` seconds, 0 for none) and a short release.
void AddTone(Signal& x, double start, double length, double freq, double amp,
             const std::vector<double>& harmonics, double decay, double vibrato = 0) {
  const auto s0 = static_cast<std::size_t>(start * kRate);
  const auto len = static_cast<std::size_t>(length * kRate);
  double phase = 0;
  for (std::size_t i = 0; i < len && s0 + i < x.size(); ++i) {
    const double t = i / kRate;
    double env = std::min(1.0, t / 0.004) * std::min(1.0, (length - t) / 0.015);
    if (decay > 0) env *= std::exp(-t / decay);
    const double f = freq * (1 + vibrato * std::sin(2 * kPi * 5.5 * t) * std::min(1.0, t / 0.3));
    phase += f / kRate;
    double v = 0;
    for (std::size_t k = 0; k < harmonics.size(); ++k) {
      if (f * static_cast<double>(k + 1) > kRate * 0.45) break;
      v += harmonics[k] * std::sin(2 * kPi * phase * static_cast<double>(k + 1));
    }
    x[s0 + i] += amp * env * v;
  }
}

// Harmonics of a pulse wave of the given duty: the chiptune lead.
std::vector<double> PulseHarmonics(double duty, int count) {
  std::vector<double> h;
  for (int k = 1; k <= count; ++k) h.push_back(2.0 / (k * kPi) * std::sin(k * kPi * duty) * 1.6);
  return h;
}

// A voice: a glottal buzz at pitch f0(t) through three formants F1..F3(t),
// with `breath` noise mixed into the source.
Signal Voice(std::size_t n, const std::function<double(double)>& f0,
             const std::function<std::array<double, 3>(double)>& formants, double breath,
             std::uint32_t seed) {
  Signal out(n);
  Noise noise(seed);
  Resonator r1, r2, r3;
  double phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = i / kRate;
    const double f = f0(t);
    phase += f / kRate;
    double src = 0;
    for (int k = 1; f * k < kRate * 0.45; ++k) src += std::sin(2 * kPi * phase * k) / std::pow(k, 0.9);
    src = src * 0.3 + breath * noise();
    const auto fm = formants(t);
    const double y = r1(src, fm[0], 90) + 0.6 * r2(src, fm[1], 110) + 0.25 * r3(src, fm[2], 160);
    out[i] = y;
  }
  RemoveDc(out);
  return out;
}

// Note frequencies, equal temperament from A4 = 440 Hz.
double Note(int semitones_from_a4) { return 440.0 * std::pow(2.0, semitones_from_a4 / 12.0); }
constexpr int C5 = 3, E5 = 7, G5 = 10, C6 = 15, E6 = 19, G6 = 22, C7 = 27, G4 = -2, D6 = 17, A5 = 12;

}  // namespace

// Title tune: four rising steps, a bright chord at 0.40 s, then a soft
// shimmer; the last 25 ms are silent.
std::vector<std::int16_t> MakeTitleTune() {
  constexpr std::size_t kN = 25432, kSilentTail = 551;
  Signal x(kN, 0.0);
  const auto lead = PulseHarmonics(0.25, 24);
  const auto soft = PulseHarmonics(0.5, 12);
  const int steps[4] = {G4, C5, E5, G5};
  const double step_db[4] = {-22, -18, -14, -10};
  for (int i = 0; i < 4; ++i) {
    AddTone(x, 0.1 * i, 0.1, Note(steps[i]), Db(step_db[i]) * 1.15, lead, 0.25);
  }
  for (int n : {C5, E5, G5, C6}) AddTone(x, 0.40, 0.11, Note(n), 0.68, lead, 0.4);
  AddTone(x, 0.40, 0.11, Note(C5 - 24), 0.5, soft, 0.3);
  // Shimmer: an arpeggio over a held chord, settling down.
  const int arp[] = {C6, G5, E5, G5, C6, E6, G6, E6, C6, G5, E5, G5, C6, G5, E5, C5};
  for (int i = 0; i < 16; ++i) {
    const double t = 0.51 + 0.038 * i;
    AddTone(x, t, 0.045, Note(arp[i]), Db(-18.5 - i * 0.3), lead, 0.06);
  }
  for (int n : {C5, E5, G5}) AddTone(x, 0.51, 0.615, Note(n), Db(-21), soft, 0.9);
  for (double& v : x) v = SoftKnee(v * Db(2.6));
  for (std::size_t i = kN - kSilentTail; i < kN; ++i) x[i] = 0;
  return ToPcm(x);
}

// "Ji": the hiss of the rag drinking, one loud clipped burst.
std::vector<std::int16_t> MakeSoak() {
  constexpr std::size_t kN = 1205;
  Signal x(kN);
  Noise noise(7);
  Biquad band = Biquad::BandPass(3800, 0.9);
  double phase = 0;
  for (std::size_t i = 0; i < kN; ++i) {
    phase += 150.0 / kRate;
    const double buzz = 2 * (phase - std::floor(phase)) - 1;
    x[i] = band(noise()) + 0.25 * buzz;
  }
  LevelTo(
      x, [](double) { return 0.0; }, 0.01);
  Scale(x, 0.6);  // driven into the limits on purpose: a harsh, saturated sizzle
  for (double& v : x) v = std::clamp(v, -1.0, 1.0);
  Fades(x, 0.001, 0.002);
  return ToPcm(x);
}

// "Pon!": a drop popping, a falling blip that dies away.
std::vector<std::int16_t> MakePop() {
  constexpr std::size_t kN = 732;
  Signal x(kN);
  double phase = 0;
  for (std::size_t i = 0; i < kN; ++i) {
    const double t = i / kRate;
    const double f = 420 + 700 * std::exp(-t / 0.008);
    phase += f / kRate;
    const double amp = Db(-3.2) * std::exp(-t / 0.04);
    x[i] = amp * (std::sin(2 * kPi * phase) + 0.2 * std::sin(4 * kPi * phase));
  }
  Fades(x, 0.0006, 0.003);
  return ToPcm(x);
}

// "Cho": a wringing squeeze, a short "ch" then a clipped "o".
std::vector<std::int16_t> MakeWring() {
  constexpr std::size_t kN = 1025;
  Signal x = Voice(
      kN, [](double t) { return 260 - 400 * t; },
      [](double t) {
        return std::array<double, 3>{t < 0.012 ? 2500.0 : 520.0, t < 0.012 ? 3500.0 : 880.0, 2600};
      },
      0.0, 3);
  Noise noise(11);
  Biquad hiss = Biquad::HighPass(2500, 0.8);
  for (std::size_t i = 0; i < kN; ++i) {
    const double t = i / kRate;
    const double ch = std::clamp((0.014 - t) / 0.004, 0.0, 1.0);
    x[i] = x[i] * (1 - ch) * std::min(1.0, t / 0.008 + 0.2) + 3.0 * ch * hiss(noise());
  }
  LevelTo(
      x, [](double) { return -5.0; }, 0.008);
  Fades(x, 0.001, 0.004);
  return ToPcm(x);
}

// "Uwa!": a startled voice, "u" opening to "a" with the pitch going up.
std::vector<std::int16_t> MakeUwa() {
  constexpr std::size_t kN = 2316;
  Signal x = Voice(
      kN, [](double t) { return 190 + 900 * t; },
      [](double t) {
        const double f = std::clamp((t - 0.02) / 0.04, 0.0, 1.0);
        return std::array<double, 3>{320 + 480 * f, 780 + 520 * f, 2400 + 200 * f};
      },
      0.04, 5);
  LevelTo(
      x,
      [](double t) {
        return Curve({{0, -12}, {0.075, -1.5}, {0.105, -2}}, t);
      },
      0.012);
  for (double& v : x) v = std::tanh(v * 1.8) / std::tanh(1.8);  // a shout: pushed hard
  RemoveDc(x);
  Fades(x, 0.002, 0.006);
  return ToPcm(x);
}

// Jingle for the maker's logo: a ringing run up, a breath, and a second
// run into a held chord that fades away.
std::vector<std::int16_t> MakeJingle() {
  constexpr std::size_t kN = 30730;
  Signal x(kN, 0.0);
  // Bells: an inharmonic partial set that rings like struck metal.
  auto bell = [&x](double start, double length, double freq, double amp, double decay) {
    AddTone(x, start, length, freq, amp, {1.0, 0.0, 0.35, 0.0, 0.0, 0.12}, decay);
    AddTone(x, start, length, freq * 2.76, amp * 0.3, {1.0}, decay * 0.35);
    AddTone(x, start, length, freq * 5.4, amp * 0.12, {1.0}, decay * 0.2);
  };
  const int first[] = {G5, C6, E6, G6};
  for (int i = 0; i < 4; ++i) bell(0.075 * i, 0.45 - 0.075 * i, Note(first[i]), 0.8, 0.09);
  const int second[] = {A5, D6, E6, G6};
  for (int i = 0; i < 4; ++i) bell(0.43 + 0.07 * i, 0.3, Note(second[i]), 0.8, 0.07);
  for (int n : {C6, E6, G6, C7}) bell(0.72, 0.674, Note(n), 0.45, 0.45);
  // The first run stops short: a quick damping into the breath.
  for (std::size_t i = 0; i < kN; ++i) {
    const double t = i / kRate;
    if (t > 0.30 && t < 0.43) x[i] *= Db(Curve({{0.30, 0}, {0.33, -10}, {0.42, -11}, {0.43, 0}}, t));
  }
  // Loudest stretch at about -3.5 dB once the soft knee has bent the peaks.
  double peak = 0;
  for (std::size_t w = 0; w + 551 <= kN; w += 551) peak = std::max(peak, Rms(x, w, w + 551));
  Scale(x, Db(-2.2) / peak);
  for (double& v : x) v = SoftKnee(v);
  const auto fade = static_cast<std::size_t>(0.1 * kRate);
  for (std::size_t i = 0; i < fade; ++i) x[kN - 1 - i] *= static_cast<double>(i) / fade;
  return ToPcm(x);
}

// "Saa.": the start call. A breath, a long "s", then an open "a" that
// rises, breaks, and falls away to nothing.
std::vector<std::int16_t> MakeSaa() {
  constexpr std::size_t kN = 54493;
  Signal voice = Voice(
      kN,
      [](double t) {
        return t < 1.4 ? Curve({{0.6, 165}, {0.8, 215}, {1.38, 240}}, t)
                       : Curve({{1.42, 250}, {1.8, 205}, {2.47, 130}}, t);
      },
      [](double t) {
        const double open = std::clamp((t - 0.6) / 0.06, 0.0, 1.0);
        return std::array<double, 3>{400 + 420 * open, 1500 - 280 * open, 2600};
      },
      0.05, 13);
  Signal hiss(kN);
  Noise noise(17);
  Biquad hp = Biquad::HighPass(3800, 0.7), bp = Biquad::BandPass(6500, 1.2);
  Biquad lp = Biquad::LowPass(900, 0.7);
  for (std::size_t i = 0; i < kN; ++i) {
    const double t = i / kRate;
    const double n = noise();
    const double s = hp(n) + 0.8 * bp(n);
    const double breath = lp(n) * 2.0;
    const double s_part = std::clamp((0.6 - t) / 0.02, 0.0, 1.0) * std::clamp((t - 0.14) / 0.03, 0.0, 1.0);
    const double breath_part = std::clamp((0.16 - t) / 0.02, 0.0, 1.0);
    const double voiced = std::clamp((t - 0.6) / 0.02, 0.0, 1.0);
    hiss[i] = s * s_part + breath * breath_part + voice[i] * voiced * 1.5;
  }
  LevelTo(
      hiss,
      [](double t) {
        return Curve({{0, -34},
                      {0.12, -31},
                      {0.15, -12},
                      {0.2, -5},
                      {0.56, -5.5},
                      {0.6, -16},
                      {0.64, -6},
                      {0.9, -4.5},
                      {1.36, -5},
                      {1.4, -15},
                      {1.44, -5},
                      {1.75, -5.5},
                      {2.1, -14},
                      {2.35, -30},
                      {2.471, -70}},
                     t);
      },
      0.012);
  Fades(hiss, 0.01, 0.02);
  return ToPcm(hiss);
}

// Game over: a sinking four-note brass "wah, wah, wah, waaah".
std::vector<std::int16_t> MakeDripOver() {
  constexpr std::size_t kN = 35623;
  Signal x(kN, 0.0);
  std::vector<double> saw;
  for (int k = 1; k <= 40; ++k) saw.push_back(1.0 / k);
  const int notes[] = {-14, -15, -16, -17};  // G3, F#3, F3, E3
  const double starts[] = {0.0, 0.34, 0.68, 1.02};
  const double lengths[] = {0.345, 0.345, 0.345, 0.596};
  for (int i = 0; i < 4; ++i) {
    AddTone(x, starts[i], lengths[i], Note(notes[i]), 0.3, saw, 0, i == 3 ? 0.012 : 0.0);
  }
  // The mute opening and closing on every note makes the "wah".
  Resonator mouth;
  for (std::size_t i = 0; i < kN; ++i) {
    const double t = i / kRate;
    double in_note = t;
    for (int k = 3; k >= 0; --k) {
      if (t >= starts[k]) {
        in_note = t - starts[k];
        break;
      }
    }
    const double open = std::sin(std::min(1.0, in_note / 0.28) * kPi * 0.9);
    x[i] = mouth(x[i], 350 + 900 * open, 180) * 0.7 + x[i] * 0.3;
  }
  RemoveDc(x);
  LevelTo(
      x,
      [](double t) {
        return Curve({{0, -24},
                      {0.02, -12},
                      {0.15, -5},
                      {0.3, -8},
                      {0.33, -20},
                      {0.36, -9},
                      {0.48, -5},
                      {0.64, -8},
                      {0.67, -20},
                      {0.70, -9},
                      {0.82, -5},
                      {0.98, -8},
                      {1.01, -20},
                      {1.04, -9},
                      {1.16, -4.5},
                      {1.22, -6},
                      {1.616, -34}},
                     t);
      },
      0.012);
  Fades(x, 0.001, 0.01);
  return ToPcm(x);
}

}  // namespace potamop::assetgen
