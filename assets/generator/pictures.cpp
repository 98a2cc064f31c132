// The five pictures, drawn from shapes and light. Soft shading is mapped to
// the colour cube with an ordered dither; each picture then keeps exactly the
// number of colour entries the game's palette budget gives it.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <stdexcept>
#include <string>

#include "assets/generator/assetgen.h"

namespace potamop::assetgen {
namespace {

struct Rgb {
  double r = 0, g = 0, b = 0;
};

Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

Vec3 Normalize(Vec3 v) {
  const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return n > 0 ? Vec3{v.x / n, v.y / n, v.z / n} : Vec3{0, 0, 1};
}

double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// 4 x 4 ordered dither thresholds, in sixteenths.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

int DitherLevel(double v, double threshold) {
  const double q = std::clamp(v, 0.0, 255.0) / 51.0;
  const int base = static_cast<int>(std::floor(q));
  const int level = base + ((q - base) > threshold ? 1 : 0);
  return std::clamp(level, 0, 5);
}

// Nearest cube colour with an ordered dither of the given strength (0: plain
// rounding, 1: full dither between neighbouring levels).
std::uint8_t CubeDither(Rgb c, int x, int y, double strength) {
  const double t = 0.5 + ((kBayer[y & 3][x & 3] + 0.5) / 16.0 - 0.5) * strength;
  return CubeEntry(DitherLevel(c.r, t), DitherLevel(c.g, t), DitherLevel(c.b, t));
}

// The same with each channel on its own shifted dither pattern: finer
// colour mixing, at the price of more colour entries.
std::uint8_t CubeDitherSplit(Rgb c, int x, int y) {
  auto t = [](int px, int py) { return (kBayer[py & 3][px & 3] + 0.5) / 16.0; };
  return CubeEntry(DitherLevel(c.r, t(x, y)), DitherLevel(c.g, t(x + 2, y + 1)),
                   DitherLevel(c.b, t(x + 1, y + 2)));
}

Rgb EntryRgb(std::uint8_t e) {
  return {static_cast<double>(e % 6) * 51, static_cast<double>(e / 6 % 6) * 51,
          static_cast<double>(e / 36) * 51};
}

double Distance2(std::uint8_t a, std::uint8_t b) {
  const Rgb x = EntryRgb(a), y = EntryRgb(b);
  return (x.r - y.r) * (x.r - y.r) + (x.g - y.g) * (x.g - y.g) + (x.b - y.b) * (x.b - y.b);
}

// Brings the number of distinct entries to exactly `target`. Too many: the
// rarest colour is folded into its nearest used neighbour. Too few: one pixel
// of the commonest colour takes its nearest unused cube neighbour. Entries in
// `fixed` are neither folded away nor handed out.
void FitDistinct(Picture& p, int target, const std::set<std::uint8_t>& fixed,
                 const std::function<bool(Rgb)>& allowed) {
  for (;;) {
    std::map<std::uint8_t, int> counts;
    for (std::uint8_t v : p.indices) ++counts[v];
    const int have = static_cast<int>(counts.size());
    if (have == target) return;
    if (have > target) {
      std::uint8_t rare = 0;
      int rare_count = 1 << 30;
      for (auto [e, n] : counts) {
        if (!fixed.count(e) && n < rare_count) rare = e, rare_count = n;
      }
      std::uint8_t into = 0;
      double best = 1e18;
      for (auto [e, n] : counts) {
        if (e == rare || fixed.count(e)) continue;
        const double d = Distance2(rare, e);
        if (d < best) best = d, into = e;
      }
      if (best > 1e17) throw std::logic_error("FitDistinct: nothing to fold into");
      std::replace(p.indices.begin(), p.indices.end(), rare, into);
    } else {
      std::uint8_t common = 0;
      int common_count = 0;
      for (auto [e, n] : counts) {
        if (!fixed.count(e) && n > common_count) common = e, common_count = n;
      }
      std::uint8_t fresh = 0;
      double best = 1e18;
      for (int e = 0; e < 216; ++e) {
        const auto entry = static_cast<std::uint8_t>(e);
        if (counts.count(entry) || !allowed(EntryRgb(entry))) continue;
        const double d = Distance2(common, entry);
        if (d < best) best = d, fresh = entry;
      }
      // Take the occurrence in the middle of the scan, away from edges.
      int seen = 0;
      for (auto& v : p.indices) {
        if (v == common && seen++ == common_count / 2) {
          v = fresh;
          break;
        }
      }
    }
  }
}

// ---------------------------------------------------------------- drops ----

bool IsAmber(Rgb c) { return c.r >= c.g && c.g >= c.b && c.r > 0; }

// Amber liquid by light: dark brown edges through golden brown to light gold.
Rgb Amber(double l) {
  static const Rgb stops[] = {{55, 18, 0},    {120, 50, 0},   {175, 90, 5},    {215, 135, 15},
                              {245, 180, 40}, {255, 215, 90}, {255, 240, 160}, {255, 255, 230}};
  constexpr int n = sizeof(stops) / sizeof(stops[0]);
  const double t = std::clamp(l, 0.0, 1.0) * (n - 1);
  const int i = std::min(static_cast<int>(t), n - 2);
  return Mix(stops[i], stops[i + 1], t - i);
}

const Vec3 kLight = Normalize({-0.55, -0.6, 0.6});  // from the upper left, in front
const Vec3 kHalf = Normalize({kLight.x, kLight.y, kLight.z + 1.0});

// Light on a glossy amber surface with normal n; `glow` (0..1) is how much
// liquid the light passes through, which makes the far side glow.
Rgb ShadeAmber(Vec3 n, double glow) {
  const double diffuse = std::max(0.0, Dot(n, kLight));
  const double shine = std::pow(std::max(0.0, Dot(n, kHalf)), 24.0);
  const double rim = 1.0 - std::clamp(n.z, 0.0, 1.0);
  const double l = 0.12 + 0.62 * diffuse + 0.35 * glow - 0.25 * rim * rim + 0.9 * shine;
  return Amber(l);
}

// Row widths of one drop: a teardrop (cusp at the top, round bulb at the
// bottom) of `height` rows whose widest row is `widest` pixels and which
// covers exactly `area` pixels.
std::vector<int> DropWidths(int height, int widest, int area) {
  auto profile = [&](double m, std::vector<double>& w) {
    w.assign(static_cast<std::size_t>(height), 0.0);
    double peak = 0;
    for (int y = 0; y < height; ++y) {
      const double t = std::acos(1.0 - 2.0 * (y + 0.5) / height);  // 0 at the top, pi at the bottom
      w[static_cast<std::size_t>(y)] = std::sin(t) * std::pow(std::sin(t / 2), m);
      peak = std::max(peak, w[static_cast<std::size_t>(y)]);
    }
    double sum = 0;
    for (auto& v : w) sum += (v = v / peak * widest);
    return sum;
  };
  // A sharper neck (larger m) covers less: bisect m for the area.
  std::vector<double> w;
  double lo = 0.0, hi = 8.0;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    (profile(mid, w) > area ? lo : hi) = mid;
  }
  profile((lo + hi) / 2, w);
  std::vector<int> rows(static_cast<std::size_t>(height));
  int sum = 0;
  for (int y = 0; y < height; ++y) {
    rows[static_cast<std::size_t>(y)] =
        std::clamp(static_cast<int>(std::lround(w[static_cast<std::size_t>(y)])), 1, widest);
    sum += rows[static_cast<std::size_t>(y)];
  }
  // Settle the rounding on the rows whose rounding was closest to a half.
  while (sum != area) {
    const int step = sum < area ? 1 : -1;
    int pick = -1;
    double best = 1e9;
    for (int y = 0; y < height; ++y) {
      const int r = rows[static_cast<std::size_t>(y)] + step;
      if (r < 1 || r > widest) continue;
      if (step < 0 && rows[static_cast<std::size_t>(y)] == widest &&
          std::count(rows.begin(), rows.end(), widest) == 1) {
        continue;  // keep the widest row
      }
      const double miss = std::abs(r - w[static_cast<std::size_t>(y)]);
      if (miss < best) best = miss, pick = y;
    }
    if (pick < 0) throw std::logic_error("DropWidths: no row to adjust");
    rows[static_cast<std::size_t>(pick)] += step;
    sum += step;
  }
  return rows;
}

// ---------------------------------------------------------- stroke art -----

struct Point {
  double x = 0, y = 0;
};

// A stroke along a polyline whose radius runs from r0 at its start to r1 at
// its end: a falling drop drawn out along a path when r1 > r0.
struct Stroke {
  std::vector<Point> path;
  double r0 = 0, r1 = 0;
};

struct Disc {
  double x, y, r;
};

std::vector<Disc> Sample(const Stroke& s) {
  double total = 0;
  for (std::size_t i = 1; i < s.path.size(); ++i) {
    total += std::hypot(s.path[i].x - s.path[i - 1].x, s.path[i].y - s.path[i - 1].y);
  }
  std::vector<Disc> discs;
  double walked = 0;
  for (std::size_t i = 1; i < s.path.size(); ++i) {
    const Point a = s.path[i - 1], b = s.path[i];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const int steps = std::max(1, static_cast<int>(std::ceil(len * 4)));
    for (int k = 0; k <= steps; ++k) {
      const double f = static_cast<double>(k) / steps;
      const double along = total > 0 ? (walked + f * len) / total : 0;
      const double r = s.r0 + (s.r1 - s.r0) * std::pow(along, 1.6);
      discs.push_back({a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, r});
    }
    walked += len;
  }
  return discs;
}

Stroke Ring(double cx, double cy, double radius, double thickness) {
  Stroke s;
  for (int i = 0; i <= 40; ++i) {
    const double a = 2 * std::numbers::pi * i / 40;
    s.path.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
  }
  s.r0 = s.r1 = thickness;
  return s;
}

// What lies under one pixel centre of a set of strokes: how far inside
// (height of the tube, 0 outside) and the surface normal there.
struct Hit {
  double height = 0;              // 0..1 inside, 0 outside
  double outside = 1e9;           // distance beyond the nearest stroke edge, pixels
  double away_x = 0, away_y = 0;  // unit direction from that stroke outwards
  Vec3 normal;
};

Hit Probe(const std::vector<Disc>& discs, double px, double py) {
  Hit h;
  for (const Disc& d : discs) {
    const double dx = px - d.x, dy = py - d.y;
    const double dist = std::sqrt(dx * dx + dy * dy);
    if (dist - d.r < h.outside) {
      h.outside = dist - d.r;
      h.away_x = dist > 0 ? dx / dist : 0;
      h.away_y = dist > 0 ? dy / dist : 0;
    }
    if (dist <= d.r) {
      const double z = std::sqrt(1.0 - (dist / d.r) * (dist / d.r));
      if (z > h.height) {
        h.height = z;
        h.normal = Normalize({dx / d.r, dy / d.r, z});
      }
    }
  }
  return h;
}

// -------------------------------------------------------- pixel letters ----

// 5 x 7 letters for the title's subtitle.
const std::map<char, std::array<const char*, 7>>& SmallFont() {
  static const std::map<char, std::array<const char*, 7>> font = {
      {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
      {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
      {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
      {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
      {'&', {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"}},
      {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
      {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
  };
  return font;
}

}  // namespace

// ---------------------------------------------------------------- drops ----

Picture MakeDrops() {
  constexpr int kCell = 17;
  constexpr int kHeights[7] = {6, 12, 17, 24, 30, 36, 50};
  constexpr int kWidest[7] = {3, 4, 6, 8, 10, 12, 17};
  constexpr int kArea[7] = {12, 35, 73, 132, 197, 287, 552};
  const std::uint8_t key = CubeEntry(0, 0, 5);  // pure blue
  Picture p{7 * kCell, 50, std::vector<std::uint8_t>(7 * kCell * 50, key)};
  for (int c = 0; c < 7; ++c) {
    const int h = kHeights[c];
    const std::vector<int> rows = DropWidths(h, kWidest[c], kArea[c]);
    const double centre = c * kCell + kCell / 2.0;
    for (int y = 0; y < h; ++y) {
      const int w = rows[static_cast<std::size_t>(y)];
      const int left = c * kCell + (kCell - w) / 2;
      const int above = rows[static_cast<std::size_t>(std::max(0, y - 1))];
      const int below = y + 1 < h ? rows[static_cast<std::size_t>(y + 1)] : 0;
      const double v = (y + 0.5) / h;  // 0 at the neck, 1 at the bottom
      for (int x = left; x < left + w; ++x) {
        const double u = std::clamp((x + 0.5 - centre) / (w / 2.0 + 0.3), -0.999, 0.999);
        // The side faces up where the drop widens and down where it closes.
        const double tilt = (above - below) / 2.0 / std::max(1.0, w / 2.0);
        const Vec3 n = Normalize({u, tilt * 0.8, std::sqrt(1 - u * u) * 0.9});
        const double glow = std::max(0.0, v - 0.45) * (1 - u * u) * (0.6 + 0.4 * (u > 0));
        Rgb col = ShadeAmber(n, glow);
        if (h <= 6) col = Mix(col, Amber(0.55), 0.35);  // tiny drops: less contrast
        p.Set(x, y, CubeDitherSplit(col, x, y));
      }
    }
  }
  FitDistinct(p, 25, {key}, IsAmber);
  return p;
}

// ------------------------------------------------------------------ rag ----

Picture MakeRag() {
  constexpr int kW = 60, kH = 40;
  const std::uint8_t key = CubeEntry(1, 4, 4);
  const std::uint8_t black = CubeEntry(1, 1, 1);  // near-black specks
  const std::uint8_t greys[4] = {CubeEntry(2, 2, 2), CubeEntry(3, 3, 3), CubeEntry(4, 4, 4),
                                 CubeEntry(5, 5, 5)};
  Picture p{kW, kH, std::vector<std::uint8_t>(kW * kH, greys[1])};

  // The cloth's surface as a height field: a fold across the middle (a ridge
  // with a valley under it), creases running in from the corners, gentle
  // wrinkles, and the grain of the weave.
  struct Line {
    double x0, y0, x1, y1;
  };
  const Line creases[] = {{1, 1, 21, 18},   {58, 1, 37, 18}, {1, 38, 20, 22},
                          {58, 38, 39, 22}, {11, 1, 25, 17}, {49, 38, 35, 23}};
  std::uint32_t seed = 20250611;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0;
  };
  std::vector<double> grain(kW * kH);
  for (double& g : grain) g = next();
  // Depth of the valleys, which lie in shadow whichever way the light falls.
  auto valley = [&](double x, double y) {
    double v = std::exp(-std::pow((y - 19.5 - 0.8 * std::sin(x * 0.21)) / 1.1, 2));
    for (const Line& l : creases) {
      const double vx = l.x1 - l.x0, vy = l.y1 - l.y0;
      const double t = std::clamp(((x - l.x0) * vx + (y - l.y0) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
      const double d = std::hypot(x - l.x0 - t * vx, y - l.y0 - t * vy);
      v += (0.5 + 0.5 * t) * std::exp(-d * d / 0.8);
    }
    return v;
  };
  auto height = [&](double x, double y) {
    const double fold_y = 19.5 + 0.8 * std::sin(x * 0.21);
    double h = 1.2 * std::exp(-std::pow((y - fold_y + 2.2) / 2.4, 2)) -
               1.4 * std::exp(-std::pow((y - fold_y) / 1.1, 2));
    for (const Line& l : creases) {
      const double vx = l.x1 - l.x0, vy = l.y1 - l.y0;
      const double t = std::clamp(((x - l.x0) * vx + (y - l.y0) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
      const double d = std::hypot(x - l.x0 - t * vx, y - l.y0 - t * vy);
      const double fade = 0.5 + 0.5 * t;  // creases deepen towards the fold
      h += fade * (0.7 * std::exp(-std::pow((d - 1.3) / 1.2, 2)) - 1.0 * std::exp(-d * d / 0.8));
    }
    h += 0.35 * std::sin(x * 0.19 + 1.0) * std::sin(y * 0.27 + 0.5);
    return h;
  };
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double hx = (height(px + 0.5, py) - height(px - 0.5, py));
      const double hy = (height(px, py + 0.5) - height(px, py - 0.5));
      // Light from the upper left: slopes facing it are brighter.
      double light = 0.55 - 0.75 * (0.6 * hx + 0.8 * hy) - 0.45 * valley(px, py);
      light += (grain[static_cast<std::size_t>(y * kW + x)] - 0.5) * 0.25;
      const double t = 0.5 + ((kBayer[y & 3][x & 3] + 0.5) / 16.0 - 0.5) * 0.6;
      const double q = std::clamp(light, 0.0, 1.0) * 2.0;  // between the three cloth greys
      const int level = std::clamp(static_cast<int>(std::floor(q)) + ((q - std::floor(q)) > t), 0, 2);
      p.Set(x, y, greys[level]);
    }
  }
  // The brightest tops of the fold catch the light.
  for (int x = 3; x < kW - 3; x += 4) {
    const int y = static_cast<int>(std::lround(19.5 + 0.8 * std::sin((x + 0.5) * 0.21) - 2.2));
    p.Set(x, y, greys[3]);
    if (x % 8 == 3) p.Set(x + 1, y, greys[3]);
  }
  // Hem: a stitched seam two pixels in from the edge.
  for (int x = 2; x < kW - 2; ++x) {
    if (x % 3 != 0) p.Set(x, 2, greys[0]), p.Set(x, kH - 3, greys[0]);
  }
  for (int y = 2; y < kH - 2; ++y) {
    if (y % 3 != 0) p.Set(2, y, greys[0]), p.Set(kW - 3, y, greys[0]);
  }
  // The deepest points of the fold and creases, and a few specks of dirt.
  const int specks[][2] = {{22, 19}, {23, 19}, {37, 19}, {30, 20}, {12, 30}, {47, 9}, {8, 12}};
  for (const auto& sp : specks) p.Set(sp[0], sp[1], black);
  // Only the four corner pixels are keyed.
  p.Set(0, 0, key);
  p.Set(kW - 1, 0, key);
  p.Set(0, kH - 1, key);
  p.Set(kW - 1, kH - 1, key);
  return p;
}

// --------------------------------------------------------------- bucket ----

Picture MakeBucket() {
  constexpr int kW = 40, kH = 47;
  const std::uint8_t key = CubeEntry(0, 5, 0);  // lime
  const std::uint8_t red = CubeEntry(5, 0, 0);
  const std::uint8_t dark_red = CubeEntry(3, 0, 0);
  // Steel from shadow to shine; two blue-tinted steps make it look silver.
  const std::uint8_t steel[7] = {CubeEntry(1, 1, 1), CubeEntry(2, 2, 2), CubeEntry(3, 3, 3),
                                 CubeEntry(3, 3, 4), CubeEntry(4, 4, 4), CubeEntry(4, 4, 5),
                                 CubeEntry(5, 5, 5)};
  Picture p{kW, kH, std::vector<std::uint8_t>(kW * kH, key)};
  auto steel_at = [&](double l, int x, int y) {
    const double t = 0.5 + ((kBayer[y & 3][x & 3] + 0.5) / 16.0 - 0.5) * 0.6;
    const double q = std::clamp(l, 0.0, 1.0) * 6.0;
    const int i = std::clamp(static_cast<int>(std::floor(q)) + ((q - std::floor(q)) > t), 0, 6);
    return steel[i];
  };
  // Cylinder light across the pail, brightest left of centre.
  auto across = [](double u) {
    const double z = std::sqrt(std::max(0.0, 1 - u * u));
    const double diffuse = std::max(0.0, -0.5 * u + 0.87 * z);
    return std::clamp(0.12 + 0.55 * diffuse + 0.45 * std::pow(diffuse, 14), 0.0, 1.0);
  };

  // Wire handle: half an ellipse from the rim's ends up to row 1.
  const double cx = 19.5, cy = 21.0, rx = 18.0, ry = 20.0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < kW; ++x) {
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      const double e = std::sqrt(dx * dx + dy * dy);
      const double grad = std::sqrt((dx / rx) * (dx / rx) + (dy / ry) * (dy / ry));
      const double dist = std::abs(e - 1.0) / std::max(grad, 1e-9);  // pixels from the wire
      if (dist < 0.75) p.Set(x, y, (dy < -0.6 && dx < 0) ? steel[4] : steel[2]);
    }
  }
  // Lugs where the wire meets the rim.
  for (int y = 16; y < 20; ++y) {
    p.Set(1, y, steel[1]);
    p.Set(2, y, steel[3]);
    p.Set(37, y, steel[3]);
    p.Set(38, y, steel[1]);
  }
  // Red grip at the top of the wire, rows 0 to 2.
  for (int x = 15; x <= 24; ++x) {
    p.Set(x, 0, (x >= 16 && x <= 23) ? red : key);
    p.Set(x, 1, red);
    p.Set(x, 2, (x >= 16 && x <= 23) ? dark_red : key);
  }
  p.Set(17, 0, CubeEntry(5, 0, 0));
  // Rim, rows 20..24, the full width: a rolled lip.
  const double rim_light[5] = {0.55, 0.95, 0.7, 0.45, 0.25};
  for (int y = 20; y < 25; ++y) {
    for (int x = 0; x < kW; ++x) {
      const double u = (x + 0.5 - 20.0) / 20.0;
      p.Set(x, y, steel_at(rim_light[y - 20] * (0.55 + 0.6 * across(u)), x, y));
    }
  }
  // Body, rows 25..46, tapering from 40 to 32 pixels; two pressed ribs.
  for (int y = 25; y < kH; ++y) {
    const int w = 40 - static_cast<int>(std::lround(8.0 * (y - 25) / 21.0));
    const int left = (kW - w) / 2;
    double rib = 0;
    if (y == 31 || y == 40) rib = 0.25;
    if (y == 32 || y == 41) rib = -0.3;
    if (y == kH - 1) rib = -0.35;
    for (int x = left; x < left + w; ++x) {
      const double u = (x + 0.5 - 20.0) / (w / 2.0);
      p.Set(x, y, steel_at(across(u) * 0.92 + rib + (y - 25) * 0.004, x, y));
    }
  }
  return p;
}

// ---------------------------------------------------------------- title ----

Picture MakeTitle() {
  constexpr int kW = 240, kH = 100;
  const std::uint8_t black = 0;
  Picture p{kW, kH, std::vector<std::uint8_t>(kW * kH, black)};
  // The five glyphs, each in a 48-pixel box; strokes run as drops, thin
  // where the pen sets down and swelling to a bulb where it lifts.
  auto S = [](std::vector<Point> path, double r0 = 2.2, double r1 = 5.0) {
    return Stroke{std::move(path), r0, r1};
  };
  const std::vector<std::vector<Stroke>> glyphs = {
      // ポ
      {S({{5, 23}, {36, 23}}), S({{21, 6}, {21, 60}}, 2.4, 5.6), S({{13, 34}, {6, 49}}, 2.0, 4.4),
       S({{29, 34}, {37, 49}}, 2.0, 4.4), Ring(39, 9, 4.2, 1.7)},
      // タ
      {S({{21, 5}, {8, 26}}, 2.0, 4.4), S({{14, 15}, {36, 15}, {33, 32}, {24, 47}, {9, 59}}, 2.2, 5.6),
       S({{15, 28}, {30, 41}}, 2.0, 4.6)},
      // モ
      {S({{7, 13}, {37, 13}}), S({{3, 31}, {41, 31}}), S({{20, 5}, {20, 50}, {24, 56}, {40, 56}}, 2.2, 5.4)},
      // ッ
      {S({{8, 30}, {12, 41}}, 1.8, 4.0), S({{18, 27}, {22, 38}}, 1.8, 4.0),
       S({{35, 25}, {33, 42}, {18, 58}}, 2.0, 5.0)},
      // プ
      {S({{5, 16}, {33, 16}, {30, 36}, {21, 49}, {8, 59}}, 2.2, 5.6), Ring(39, 9, 4.2, 1.7)},
  };
  const std::uint8_t outline = CubeEntry(5, 0, 0);
  std::vector<int> rank(kW * kH, 0);
  for (std::size_t g = 0; g < glyphs.size(); ++g) {
    std::vector<Disc> discs;
    for (const Stroke& s : glyphs[g]) {
      auto d = Sample(s);
      discs.insert(discs.end(), d.begin(), d.end());
    }
    const int ox = static_cast<int>(g) * 48, oy = 3;
    for (int y = 0; y < 78; ++y) {
      for (int x = -8; x < 56; ++x) {
        const int X = ox + x;
        if (X < 0 || X >= kW) continue;
        const double px = x + 0.5, py = y - oy + 0.5;
        const Hit h = Probe(discs, px, py);
        // Liquid lies over any outline; an outline never covers a neighbour.
        int& have = rank[static_cast<std::size_t>(y * kW + X)];
        if (h.height > 0) {
          const double glow = std::max(0.0, -h.normal.x * 0.2 + h.normal.y * 0.5) * (1 - h.height * 0.5);
          p.Set(X, y, CubeDither(ShadeAmber(h.normal, glow), X, y, 1.0));
          have = 3;
        } else if (h.outside < 3.3 && have < 2) {
          // Red outline, lit on its upper left side and darkening outwards.
          const double lit = std::max(0.0, -0.6 * h.away_x - 0.8 * h.away_y);
          const double fall = std::clamp(h.outside / 3.3, 0.0, 1.0);
          const Rgb red{255 - 150 * fall * fall + 20 * lit, 70 * lit * (1 - fall), 60 * lit * (1 - fall)};
          p.Set(X, y, CubeDither(red, X, y, 1.0));
          have = h.outside < 2.2 ? 2 : 1;
        }
      }
    }
  }
  // Subtitle: pixel letters at double size, magenta with a white outline,
  // between two long dashes.
  const std::uint8_t white = CubeEntry(5, 5, 5);
  const std::string text = "DRIP & MOP";
  const int text_w = static_cast<int>(text.size()) * 12 - 2;
  const int dash_w = 46, gap = 8;
  const int total = dash_w * 2 + gap * 2 + text_w;
  const int x0 = (kW - total) / 2, y0 = 81;
  std::vector<std::uint8_t> ink(kW * kH, 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto& rows = SmallFont().at(text[i]);
    for (int r = 0; r < 7; ++r) {
      for (int c = 0; c < 5; ++c) {
        if (rows[static_cast<std::size_t>(r)][c] != '#') continue;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            const int X = x0 + dash_w + gap + static_cast<int>(i) * 12 + c * 2 + dx;
            ink[static_cast<std::size_t>((y0 + r * 2 + dy) * kW + X)] = 1;
          }
        }
      }
    }
  }
  for (int y = y0 + 6; y < y0 + 8; ++y) {
    for (int x = 0; x < dash_w; ++x) {
      ink[static_cast<std::size_t>(y * kW + x0 + x)] = 1;
      ink[static_cast<std::size_t>(y * kW + x0 + total - 1 - x)] = 1;
    }
  }
  for (int y = 1; y < kH - 1; ++y) {
    for (int x = 1; x < kW - 1; ++x) {
      if (ink[static_cast<std::size_t>(y * kW + x)]) {
        // Bright magenta, a little lighter at the top and deeper at the
        // bottom; the dashes dim towards their far ends.
        const double v = (y - y0) / 13.0;
        const double edge = std::min(1.0, std::min(x - x0, x0 + total - 1 - x) / 30.0);
        const Rgb m{255 - 90 * v * v, 60 * (1 - v) * (1 - v), 255 - 40 * v};
        p.Set(x, y, CubeDither(Mix(Rgb{110, 0, 130}, m, 0.35 + 0.65 * edge), x, y, 1.0));
        continue;
      }
      bool near = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) near = near || ink[static_cast<std::size_t>((y + dy) * kW + x + dx)];
      }
      if (near) p.Set(x, y, white);
    }
  }
  FitDistinct(p, 44, {black, outline, white}, IsAmber);
  return p;
}

// ----------------------------------------------------------------- logo ----

Picture MakeLogo() {
  constexpr int kW = 150, kH = 32;
  Picture p{kW, kH, std::vector<std::uint8_t>(kW * kH, 0)};
  // Centre lines of the letters in a 15 x 29 cell: x 3..12, y 3..26.
  using Path = std::vector<Point>;
  const std::map<char, std::vector<Path>> letters = {
      {'D',
       {{{3, 3}, {3, 26}},
        {{3, 3}, {7, 3}, {10.5, 5.5}, {12, 10}, {12, 19}, {10.5, 23.5}, {7, 26}, {3, 26}}}},
      {'R',
       {{{3, 26}, {3, 3}, {8, 3}, {11, 4.5}, {12, 8}, {12, 11}, {11, 13.5}, {8, 15}, {3, 15}},
        {{7, 15}, {12, 26}}}},
      {'O',
       {{{7.5, 3},
         {10.5, 4},
         {12, 8},
         {12, 21},
         {10.5, 25},
         {7.5, 26},
         {4.5, 25},
         {3, 21},
         {3, 8},
         {4.5, 4},
         {7.5, 3}}}},
      {'P', {{{3, 26}, {3, 3}, {8, 3}, {11, 4.5}, {12, 8}, {12, 11}, {11, 14}, {8, 16}, {3, 16}}}},
      {'W', {{{3, 3}, {4.5, 26}, {7.5, 11}, {10.5, 26}, {12, 3}}}},
      {'K', {{{3, 3}, {3, 26}}, {{12, 3}, {3, 17}}, {{6.5, 12.5}, {12, 26}}}},
      {'S',
       {{{12, 6.5},
         {10, 3.5},
         {7.5, 3},
         {5, 3.5},
         {3, 6},
         {3, 10},
         {5, 13},
         {10, 16},
         {12, 19},
         {12, 23},
         {10, 25.5},
         {7.5, 26},
         {5, 25.5},
         {3, 22.5}}}},
  };
  const std::string name = "DROPWORKS";
  constexpr double kCore = 1.3, kOutline = 1.6;
  // Distance from each pixel centre to the nearest letter stroke, and the
  // unit direction from the stroke out to the pixel.
  std::vector<double> dist(kW * kH, 1e9), away_x(kW * kH, 0), away_y(kW * kH, 0);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const double ox = 3 + 16.0 * static_cast<double>(i), oy = 1;
    for (const Path& path : letters.at(name[i])) {
      for (std::size_t k = 1; k < path.size(); ++k) {
        const double ax = path[k - 1].x + ox, ay = path[k - 1].y + oy;
        const double vx = path[k].x + ox - ax, vy = path[k].y + oy - ay;
        for (int y = 0; y < kH; ++y) {
          for (int x = static_cast<int>(ox) - 2; x < static_cast<int>(ox) + 17; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
            const double dx = px - ax - t * vx, dy = py - ay - t * vy, d = std::hypot(dx, dy);
            const auto at = static_cast<std::size_t>(y * kW + x);
            if (d < dist[at]) {
              dist[at] = d;
              away_x[at] = d > 0 ? dx / d : 0;
              away_y[at] = d > 0 ? dy / d : 0;
            }
          }
        }
      }
    }
  }
  auto hue = [](double h) {  // bright rainbow, h in 0..1
    const double r = std::clamp(std::abs(h * 6 - 3) - 1, 0.0, 1.0);
    const double g = std::clamp(2 - std::abs(h * 6 - 2), 0.0, 1.0);
    const double b = std::clamp(2 - std::abs(h * 6 - 4), 0.0, 1.0);
    return Rgb{r * 255, g * 255, b * 255};
  };
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const auto at = static_cast<std::size_t>(y * kW + x);
      if (dist[at] > kCore + kOutline) continue;
      const double h = std::fmod((x - 3) / 143.0 * 0.85 + (y - 1) / 29.0 * 0.15, 1.0);
      const double lit = -(0.6 * away_x[at] + 0.8 * away_y[at]);  // light from the upper left
      Rgb c;
      if (dist[at] > kCore) {
        // Outline: the rainbow colour under that light, bevelled: brighter
        // and paler on the lit side, deeper towards the outer edge.
        const double f = (dist[at] - kCore) / kOutline;
        const double bright = std::clamp(0.78 + 0.25 * lit - 0.4 * f * f, 0.0, 1.0);
        c = Mix(Rgb{0, 0, 0}, hue(h), bright);
        if (lit > 0) c = Mix(c, Rgb{255, 255, 255}, 0.45 * lit * (1 - f));
      } else {
        // Letter faces: white at the top shading into a pale tint of the
        // outline's colour at the bottom.
        c = Mix(Rgb{255, 255, 255}, hue(std::fmod(h + 0.04, 1.0)), 0.1 + 0.7 * (y - 1) / 29.0);
      }
      std::uint8_t e = CubeDitherSplit(c, x, y);
      if (e == 0) e = CubeEntry(1, 1, 1);  // black is the key
      p.Set(x, y, e);
    }
  }
  FitDistinct(p, 147, {0}, [](Rgb c) { return c.r + c.g + c.b > 0; });
  return p;
}

}  // namespace potamop::assetgen
