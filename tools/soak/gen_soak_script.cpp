// Writes a long, random but valid replay script for potamop-replay to
// standard output, the same for the same FRAMES and SEED:
//
//   potamop-soakgen FRAMES [SEED [STOP]]
//
// The script walks through every screen again and again: the intro watched
// to its end or cut short by a click, the title menu, the ranking board and
// back, games started from START or with Alt+Up and played to game over (the
// rag kept away from the drops for long stretches so the limit runs out),
// then RETURN to the intro. Along the way come the debug key, full-screen
// switches, keys the game ignores, every mouse button, pointers far off the
// surface, lags from 1 to 40 ms with the odd huge one, and frames that cannot
// draw. Escape comes only as the very last line, for odd seeds; even seeds end
// with `end`. A script for fewer frames with the same seed is the start of
// the longer one.
//
// With STOP, the run ends after frame STOP, yet the script holds all the
// same lines as the one for FRAMES: the bench keeps the same script in
// memory, so the two runs' peak memory differs only by what the frames
// after STOP added.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// Pointer positions (surface pixels) of the things the soak clicks. The
// pointer is the rag's centre; each lies well inside its button.
struct Point {
  int x, y;
};
constexpr Point kStart{100, 160};
constexpr Point kRanking{240, 160};
constexpr Point kReturn{160, 225};
constexpr Point kBucket{285, 222};

// A small generator of its own (splitmix64), so the script does not depend
// on the library's distributions.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // 0 .. n-1.
  std::int64_t Below(std::int64_t n) {
    return static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(n));
  }
  // lo .. hi.
  std::int64_t Range(std::int64_t lo, std::int64_t hi) { return lo + Below(hi - lo + 1); }
  // True once in `n` times.
  bool OneIn(std::int64_t n) { return Below(n) == 0; }

 private:
  std::uint64_t state_;
};

enum class Screen { Intro, Title, Board, Play };

class Soak {
 public:
  Soak(std::int64_t frames, std::uint64_t seed, std::int64_t stop)
      : frames_(frames), stop_(stop), rng_(seed) {}

  void Write() {
    Line("# potamop soak: " + std::to_string(frames_) + " frames");
    Line("seed " + std::to_string(rng_.Next() & 0xFFFFFFFFu));
    Line("clock 20" + Two(rng_.Range(0, 37)) + "-" + Two(rng_.Range(1, 12)) + "-" + Two(rng_.Range(1, 28)) +
         " " + Two(rng_.Range(0, 23)) + ":" + Two(rng_.Range(0, 59)) + ":" + Two(rng_.Range(0, 59)));
    Line("lag 16");
    Line(rng_.OneIn(4) ? "sound off" : "sound on");
    while (f_ <= frames_) {
      switch (screen_) {
        case Screen::Intro:
          Intro();
          break;
        case Screen::Title:
          Title();
          break;
        case Screen::Board:
          Board();
          break;
        case Screen::Play:
          Game();
          break;
      }
    }
    if (stop_ < frames_) Stop();
    // Escape would end the run at once; it comes only last, as the player's
    // way out.
    const bool escape = (seed_bits_ & 1) != 0;
    Line(std::to_string(frames_ + 1) + (escape ? " key ESCAPE" : " end"));
  }

  void SetSeedBits(std::uint64_t bits) { seed_bits_ = bits; }

 private:
  static std::string Two(std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); }

  void Line(const std::string& s) {
    std::fputs(s.c_str(), stdout);
    std::fputc('\n', stdout);
  }
  // An event before frame f_; nothing past the last frame is written.
  void Event(const std::string& e) {
    if (f_ > frames_) return;
    if (f_ > stop_) Stop();
    Line(std::to_string(f_) + " " + e);
  }
  // The early end; the bench ignores the lines after it.
  void Stop() {
    if (stopped_) return;
    stopped_ = true;
    Line(std::to_string(stop_ + 1) + " end");
  }
  void Move(int x, int y) { Event("move " + std::to_string(x) + " " + std::to_string(y)); }
  void Move(Point p) { Move(p.x, p.y); }
  void Click() {
    static const char* kButtons[] = {"down", "down", "down right", "down middle"};
    Event(kButtons[rng_.Below(4)]);
  }
  // Frames go by, with the odd lag change, undrawable frame or harmless key
  // on the way.
  void Wait(std::int64_t frames) {
    const std::int64_t until = f_ + frames;
    while (f_ < until && f_ <= frames_) {
      Noise();
      f_ += rng_.Range(1, 40);
    }
    f_ = until;
  }
  void Noise() {
    if (rng_.OneIn(30)) Event("lag " + std::to_string(rng_.Range(1, 40)));
    if (rng_.OneIn(400)) {
      // One huge lag, then back to an ordinary one.
      static const std::int64_t kHuge[] = {100, 1000, 60000, 3600000};
      Event("lag " + std::to_string(kHuge[rng_.Below(4)]));
      ++f_;
      Event("lag " + std::to_string(rng_.Range(10, 40)));
    }
    if (rng_.OneIn(60)) Event("nodraw");
    if (rng_.OneIn(120)) Event("key F1");
    if (rng_.OneIn(300)) Event("key F8 alt");  // the full-screen switch
    if (rng_.OneIn(150)) IgnoredKey();
  }
  // Keys and combinations that change nothing on any screen.
  void IgnoredKey() {
    static const char* kKeys[] = {"key F8",       "key F8 shift",  "key F8 ctrl",    "key UP",
                                  "key UP shift", "key UP ctrl",   "key 65",         "key 0",
                                  "key 255",      "key 65535 alt", "key 13 alt ctrl"};
    Event(kKeys[rng_.Below(sizeof kKeys / sizeof kKeys[0])]);
  }
  // Somewhere the rag touches nothing: far off the surface on any side, up
  // to what a pointer event can carry.
  Point OffSurface() {
    switch (rng_.Below(6)) {
      case 0:
        return {static_cast<int>(rng_.Range(-2000, -61)), static_cast<int>(rng_.Range(-500, 800))};
      case 1:
        return {static_cast<int>(rng_.Range(381, 5000)), static_cast<int>(rng_.Range(-500, 800))};
      case 2:
        return {static_cast<int>(rng_.Range(0, 320)), static_cast<int>(rng_.Range(-3000, -141))};
      case 3:
        return {-32768, -32768};
      case 4:
        return {32767, 32767};
      default:
        return {static_cast<int>(rng_.Range(-32768, 32767)), -32768};
    }
  }
  Point OnSurface() { return {static_cast<int>(rng_.Range(0, 319)), static_cast<int>(rng_.Range(0, 239))}; }

  // The intro: watched to its end, or cut short by a click, which leaves
  // 50 more counts to run. Lags under 10 ms do not move the logo at all, so
  // now and then it stands still for a while before a lag of 10 to 40 ms
  // lets it run: at least one count per frame, 440 counts in all.
  void Intro() {
    Wait(rng_.Range(1, 5));
    if (rng_.OneIn(4)) {
      Event("lag " + std::to_string(rng_.Range(1, 9)));
      f_ += 1;
      WaitQuiet(rng_.Range(50, 300));
    }
    Event("lag " + std::to_string(rng_.Range(10, 40)));
    f_ += 1;
    if (rng_.OneIn(3)) {
      WaitQuiet(450);
    } else {
      WaitQuiet(rng_.Range(1, 60));
      Move(rng_.Range(170, 180), rng_.Range(0, 239));  // on no title button, should the title be up
      f_ += 1;
      Click();
      f_ += 1;
      WaitQuiet(60);
    }
    screen_ = Screen::Title;
  }
  // Frames go by with nothing but pointer moves that click nothing.
  void WaitQuiet(std::int64_t frames) {
    const std::int64_t until = f_ + frames;
    while (f_ < until && f_ <= frames_) {
      if (rng_.OneIn(4)) Move(rng_.OneIn(2) ? OnSurface() : OffSurface());
      f_ += rng_.Range(1, 30);
    }
    f_ = until;
  }

  // The title menu: looked at for a while, then START, RANKING or Alt+Up.
  void Title() {
    for (std::int64_t i = rng_.Range(0, 6); i > 0; --i) {
      Move(rng_.OneIn(2) ? kStart : kRanking);
      Wait(rng_.Range(1, 30));
      Move(rng_.Range(170, 180), rng_.Range(0, 239));  // between the buttons
      Wait(rng_.Range(1, 30));
    }
    // Every three visits take each way out once, in a random order.
    if (ways_left_.empty()) {
      ways_left_ = {0, 1, 2};
      std::swap(ways_left_[0], ways_left_[static_cast<std::size_t>(rng_.Below(3))]);
      std::swap(ways_left_[1], ways_left_[1 + static_cast<std::size_t>(rng_.Below(2))]);
    }
    const int way = ways_left_.back();
    ways_left_.pop_back();
    switch (way) {
      case 0:
        Move(kRanking);
        f_ += 1;
        Click();
        f_ += 2;
        screen_ = Screen::Board;
        break;
      case 1:
        AltUp();
        break;
      default:
        Move(kStart);
        f_ += 1;
        Click();
        f_ += 2;
        screen_ = Screen::Play;
        break;
    }
  }
  void AltUp() {
    static const char* kKeys[] = {"key UP alt", "key UP alt shift", "key UP alt ctrl", "key 38 alt"};
    Event(kKeys[rng_.Below(4)]);
    f_ += 2;
    screen_ = Screen::Play;
  }

  // RETURN of the ranking board or the game-over overlay, leading to `next`.
  void ClickReturn(Screen next) {
    Move(kReturn);
    f_ += 1;
    Click();
    f_ += 2;
    screen_ = next;
  }

  // The ranking board: drops fall behind it for a while, then RETURN.
  void Board() {
    Move(rng_.Range(0, 319), rng_.Range(0, 190));  // off RETURN
    Wait(rng_.Range(20, 800));
    if (rng_.OneIn(8)) {
      AltUp();
      return;
    }
    ClickReturn(Screen::Title);
  }

  // One game, played to game over and left through RETURN (or, now and then,
  // abandoned for a new one with Alt+Up).
  void Game() {
    for (std::int64_t stretch = rng_.Range(1, 3); stretch > 0; --stretch) {
      Play(rng_.Range(100, 1000));
      if (rng_.OneIn(25)) {
        AltUp();  // a game in progress abandoned
        return;
      }
    }
    // The rag far from every drop until the limit has surely run out (a
    // limit of 100 lasts some 4000 frames).
    Move(OffSurface());
    Wait(7000);
    Move(rng_.Range(0, 319), rng_.Range(0, 150));  // off RETURN
    Wait(rng_.Range(10, 300));
    if (rng_.OneIn(10)) {
      AltUp();
      return;
    }
    ClickReturn(Screen::Intro);
  }
  // Playing: the pointer wanders, chases drops, wrings over the bucket,
  // leaves the surface and clicks any button (which does nothing in play).
  void Play(std::int64_t frames) {
    const std::int64_t until = f_ + frames;
    Point p = OnSurface();
    while (f_ < until && f_ <= frames_) {
      switch (rng_.Below(10)) {
        case 0:
          p = kBucket;
          break;
        case 1:
          p = OffSurface();
          break;
        case 2:
          p = OnSurface();
          break;
        default:
          p.x = static_cast<int>(std::clamp<std::int64_t>(p.x + rng_.Range(-12, 12), -40, 360));
          p.y = static_cast<int>(std::clamp<std::int64_t>(p.y + rng_.Range(-12, 12), -40, 280));
          break;
      }
      Move(p);
      if (rng_.OneIn(40)) Click();
      if (rng_.OneIn(5)) Noise();
      f_ += rng_.Range(1, 8);
    }
    f_ = until;
  }

  std::int64_t frames_;
  std::int64_t stop_;  // the last frame that runs
  bool stopped_ = false;
  // The title menu's ways out still to take (taken from the back): the
  // first visit opens the ranking board, so even a short soak shows it.
  std::vector<int> ways_left_{1, 2, 0};
  Rng rng_;
  std::uint64_t seed_bits_ = 0;
  std::int64_t f_ = 1;  // the frame the next event comes before
  Screen screen_ = Screen::Intro;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: potamop-soakgen FRAMES [SEED [STOP]]\n");
    return 2;
  }
  // A whole number from 0 up, or -1 when the text is not one.
  auto number = [](const char* text) -> long long {
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    return *text != '\0' && *end == '\0' && v >= 0 ? v : -1;
  };
  const long long frames = number(argv[1]);
  const long long seed = argc >= 3 ? number(argv[2]) : 1;
  const long long stop = argc >= 4 ? number(argv[3]) : frames;
  if (frames < 1 || seed < 0 || stop < 1 || stop > frames) {
    std::fprintf(stderr,
                 "potamop-soakgen: FRAMES, SEED and STOP must be whole numbers, 1 <= STOP <= FRAMES\n");
    return 2;
  }
  Soak soak(frames, static_cast<std::uint64_t>(seed), stop);
  soak.SetSeedBits(static_cast<std::uint64_t>(seed));
  soak.Write();
  return std::fflush(stdout) == 0 ? 0 : 1;
}
