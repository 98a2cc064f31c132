// The text canvas over SDL_ttf. Glyphs are rendered once per pixel size in
// 1-bit (crisp at the game's small sizes), kept as horizontal runs of set
// pixels with their advance, and drawn straight into the surface's pixels.
#include "platform/sdl_font_canvas.h"

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <dlfcn.h>
#include <strings.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "base/utf8.h"
#include "platform/text_canvas.h"

namespace potamop {

namespace {

// Proportional Japanese gothics, the first one found wins. Monapo's widths
// are those the game's layout was made for: "Score" at size 18 fits the
// 60 pixels right of x = 260, where the others run 2 to 5 pixels over (the
// text-room test measures every fixed text). The rest keep the game
// playable where Monapo is missing.
constexpr std::array<const char*, 7> kFamilies = {
    "Monapo",       "IPAPGothic",       "IPAexGothic",       "VL PGothic",
    "TakaoPGothic", "Noto Sans CJK JP", "Source Han Sans JP"};
constexpr int kMinPixels = 1;
constexpr int kMaxPixels = 256;
// Beyond this many glyphs of one size the cache starts afresh.
constexpr std::size_t kMaxGlyphsPerSize = 4096;

// SDL_ttf and fontconfig, with FreeType, HarfBuzz, GLib and the rest behind
// them, are loaded when a typeface is first looked up, not with the program:
// mapping and relocating those dozen libraries cost the game's start about
// 1.5 ms of CPU before its first frame, which draws no text. The names are
// the libraries' run-time names (sonames) of SDL_ttf 2 and fontconfig 1.
constexpr char kTtfLibrary[] = "libSDL2_ttf-2.0.so.0";
constexpr char kFontconfigLibrary[] = "libfontconfig.so.1";

// clang-format off
#define POTAMOP_FONTCONFIG_FUNCTIONS(X) \
  X(FcInit)                             \
  X(FcPatternCreate)                    \
  X(FcPatternAddString)                 \
  X(FcConfigSubstitute)                 \
  X(FcDefaultSubstitute)                \
  X(FcFontMatch)                        \
  X(FcPatternDestroy)                   \
  X(FcPatternGetString)                 \
  X(FcPatternGetInteger)                \
  X(FcPatternGetLangSet)                \
  X(FcLangSetHasLang)
#define POTAMOP_TTF_FUNCTIONS(X) \
  X(TTF_Init)                    \
  X(TTF_Quit)                    \
  X(TTF_OpenFontIndex)           \
  X(TTF_CloseFont)               \
  X(TTF_SetFontHinting)          \
  X(TTF_SetFontKerning)          \
  X(TTF_FontHeight)              \
  X(TTF_FontAscent)              \
  X(TTF_GlyphIsProvided32)       \
  X(TTF_GlyphMetrics32)          \
  X(TTF_RenderGlyph32_Solid)
// clang-format on

struct FontLibraries {
#define POTAMOP_POINTER(name) decltype(&::name) name = nullptr;
  POTAMOP_FONTCONFIG_FUNCTIONS(POTAMOP_POINTER)
  POTAMOP_TTF_FUNCTIONS(POTAMOP_POINTER)
#undef POTAMOP_POINTER
};

void* OpenLibrary(const char* name) {
  void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    throw FontError(std::string("Cannot load the font library ") + name + ": " + (why ? why : "unknown"));
  }
  return handle;
}

template <typename F>
void Bind(void* library, const char* name, F& f) {
  f = reinterpret_cast<F>(::dlsym(library, name));
  if (f == nullptr) throw FontError(std::string("The font libraries lack ") + name);
}

FontLibraries LoadFontLibraries() {
  // Kept loaded until the process ends, as if linked.
  void* fontconfig = OpenLibrary(kFontconfigLibrary);
  void* ttf = OpenLibrary(kTtfLibrary);
  FontLibraries lib;
#define POTAMOP_BIND_FONTCONFIG(name) Bind(fontconfig, #name, lib.name);
#define POTAMOP_BIND_TTF(name) Bind(ttf, #name, lib.name);
  POTAMOP_FONTCONFIG_FUNCTIONS(POTAMOP_BIND_FONTCONFIG)
  POTAMOP_TTF_FUNCTIONS(POTAMOP_BIND_TTF)
#undef POTAMOP_BIND_FONTCONFIG
#undef POTAMOP_BIND_TTF
  return lib;
}

// Loaded at the first call; a failure throws FontError and the next call
// tries again.
const FontLibraries& Lib() {
  static const FontLibraries lib = LoadFontLibraries();
  return lib;
}

bool FamilyMatches(FcPattern* font, const char* wanted) {
  FcChar8* family = nullptr;
  for (int i = 0; Lib().FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    if (strcasecmp(reinterpret_cast<const char*>(family), wanted) == 0) return true;
  }
  return false;
}

bool IsProportionalJapanese(FcPattern* font) {
  int spacing = FC_PROPORTIONAL;
  if (Lib().FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch &&
      spacing != FC_PROPORTIONAL && spacing != FC_DUAL) {
    return false;
  }
  FcLangSet* langs = nullptr;
  if (Lib().FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch) return false;
  return Lib().FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) != FcLangDifferentLang;
}

struct SdlTtf {
  SdlTtf() {
    if (Lib().TTF_Init() != 0)
      throw FontError(std::string("The font library did not start: ") + SDL_GetError());
  }
  ~SdlTtf() { Lib().TTF_Quit(); }
  SdlTtf(const SdlTtf&) = delete;
  SdlTtf& operator=(const SdlTtf&) = delete;
};

struct FontCloser {
  void operator()(TTF_Font* f) const { Lib().TTF_CloseFont(f); }
};
using FontPtr = std::unique_ptr<TTF_Font, FontCloser>;

FontPtr OpenFace(const FontFace& face, int pixels) {
  FontPtr font(Lib().TTF_OpenFontIndex(face.file.c_str(), pixels, face.index));
  if (!font) throw FontError("Cannot open the font " + face.file + ": " + SDL_GetError());
  // One hinting for every size, made for 1-bit glyphs; widths depend on it.
  Lib().TTF_SetFontHinting(font.get(), TTF_HINTING_MONO);
  // No kerning: a text is as wide as its advances add up to.
  Lib().TTF_SetFontKerning(font.get(), 0);
  return font;
}

// A glyph as runs of set pixels. Offsets are from the pen position and the
// top of the text cell; runs may lie above or below the cell.
struct Glyph {
  struct Run {
    std::int16_t dy, dx, length;
  };
  int advance = 0;
  std::vector<Run> runs;
};

class Face {
 public:
  Face(const FontFace& face, int pixels) : font_(OpenFace(face, pixels)) {
    height_ = Lib().TTF_FontHeight(font_.get());
    ascent_ = Lib().TTF_FontAscent(font_.get());
  }

  int Height() const { return height_; }

  const Glyph& Get(char32_t cp) {
    if (cp < ascii_.size()) {
      if (!ascii_[cp]) ascii_[cp] = std::make_unique<Glyph>(Render(cp));
      return *ascii_[cp];
    }
    auto it = others_.find(cp);
    if (it != others_.end()) return it->second;
    if (others_.size() >= kMaxGlyphsPerSize) others_.clear();
    return others_.emplace(cp, Render(cp)).first->second;
  }

 private:
  Glyph Render(char32_t cp) {
    TTF_Font* font = font_.get();
    // The face's missing-glyph box stands for characters it lacks; asking
    // for them directly would let the shaper build them from parts.
    if (!Lib().TTF_GlyphIsProvided32(font, cp)) cp = base::kReplacementCharacter;
    Glyph glyph;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (Lib().TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) return glyph;
    glyph.advance = std::max(0, advance);
    SDL_Surface* bitmap = Lib().TTF_RenderGlyph32_Solid(font, cp, SDL_Color{255, 255, 255, 255});
    if (!bitmap) return glyph;  // blank glyphs (spaces) may have no bitmap
    // The bitmap's left edge lies left of the pen by the ink's overhang, and
    // its top above the cell by what rises above the ascent.
    const int origin_x = -std::max(0, -minx);
    const int origin_y = -std::max(0, maxy - ascent_);
    if (SDL_LockSurface(bitmap) == 0) {
      const auto* pixels = static_cast<const std::uint8_t*>(bitmap->pixels);
      for (int y = 0; y < bitmap->h; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * bitmap->pitch;
        int x = 0;
        while (x < bitmap->w) {
          // Index 0 is the background of a 1-bit render, whatever its colour.
          if (row[x] == 0) {
            ++x;
            continue;
          }
          const int start = x;
          while (x < bitmap->w && row[x] != 0) ++x;
          glyph.runs.push_back({static_cast<std::int16_t>(origin_y + y),
                                static_cast<std::int16_t>(origin_x + start),
                                static_cast<std::int16_t>(x - start)});
        }
      }
      SDL_UnlockSurface(bitmap);
    }
    SDL_FreeSurface(bitmap);
    return glyph;
  }

  FontPtr font_;
  int height_ = 0;
  int ascent_ = 0;
  std::array<std::unique_ptr<Glyph>, 128> ascii_;
  std::unordered_map<char32_t, Glyph> others_;
};

class FontCanvas : public DeferredTextCanvas {
 public:
  void LoadTypeface() override {
    if (face_) return;
    if (!ttf_) ttf_.emplace();
    face_ = FindFontFace();
  }

  int TextWidth(std::string_view utf8) override {
    Face& face = CurrentFace();
    long width = 0;
    for (std::size_t at = 0; at < utf8.size();)
      width += face.Get(base::DecodeUtf8OrReplacement(utf8, at)).advance;
    return static_cast<int>(std::min<long>(width, std::numeric_limits<int>::max()));
  }

  int TextHeight() override { return CurrentFace().Height(); }

  void TextOut(Surface& surface, int x, int y, std::string_view utf8) override {
    Face& face = CurrentFace();
    if (Brush() == BrushStyle::Solid) {
      surface.FillRect(x, y, TextWidth(utf8), face.Height(), PixelFromColor(BrushColor()));
    }
    const std::uint32_t ink = PixelFromColor(FontColor());
    long pen = x;
    for (std::size_t at = 0; at < utf8.size();) {
      const Glyph& glyph = face.Get(base::DecodeUtf8OrReplacement(utf8, at));
      for (const Glyph::Run& run : glyph.runs) {
        const long row = static_cast<long>(y) + run.dy;
        if (row < 0 || row >= Surface::kHeight) continue;
        const long x0 = std::max(0L, pen + run.dx);
        const long x1 = std::min(static_cast<long>(Surface::kWidth), pen + run.dx + run.length);
        if (x0 < x1)
          std::fill(surface.Row(static_cast<int>(row)) + x0, surface.Row(static_cast<int>(row)) + x1, ink);
      }
      pen += glyph.advance;
      if (pen >= Surface::kWidth + kMaxPixels) break;  // the rest lies beyond the right edge
    }
  }

 private:
  Face& CurrentFace() {
    const int pixels = std::clamp(FontPixels(FontSize()), kMinPixels, kMaxPixels);
    if (pixels != current_pixels_) {
      LoadTypeface();
      auto& slot = faces_[pixels];
      if (!slot) slot = std::make_unique<Face>(*face_, pixels);
      current_ = slot.get();
      current_pixels_ = pixels;
    }
    return *current_;
  }

  // Declared first: the faces close before the font library stops.
  std::optional<SdlTtf> ttf_;
  std::optional<FontFace> face_;
  std::map<int, std::unique_ptr<Face>> faces_;
  Face* current_ = nullptr;
  int current_pixels_ = 0;
};

}  // namespace

FontFace FindFontFace() {
  if (!Lib().FcInit()) throw FontError("Cannot read the font configuration (fontconfig)");
  for (const char* family : kFamilies) {
    FcPattern* pattern = Lib().FcPatternCreate();
    Lib().FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    Lib().FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    Lib().FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = Lib().FcFontMatch(nullptr, pattern, &result);
    Lib().FcPatternDestroy(pattern);
    if (!match) continue;
    FcChar8* file = nullptr;
    int index = 0;
    // fontconfig always offers some face: take it only if it is the family asked for.
    if (FamilyMatches(match, family) && IsProportionalJapanese(match) &&
        Lib().FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      Lib().FcPatternGetInteger(match, FC_INDEX, 0, &index);
      FontFace face{reinterpret_cast<const char*>(file), index, family};
      Lib().FcPatternDestroy(match);
      return face;
    }
    Lib().FcPatternDestroy(match);
  }
  throw FontError(
      "No proportional Japanese gothic font was found; install the package fonts-monapo (Monapo)");
}

std::vector<char32_t> MissingGlyphs(std::string_view utf8) {
  SdlTtf ttf;
  const FontPtr font = OpenFace(FindFontFace(), 16);
  std::vector<char32_t> missing;
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t cp = base::DecodeUtf8OrReplacement(utf8, at);
    if (!Lib().TTF_GlyphIsProvided32(font.get(), cp) &&
        std::find(missing.begin(), missing.end(), cp) == missing.end()) {
      missing.push_back(cp);
    }
  }
  return missing;
}

std::unique_ptr<TextCanvas> MakeFontCanvas() {
  auto canvas = std::make_unique<FontCanvas>();
  canvas->LoadTypeface();
  return canvas;
}

std::unique_ptr<DeferredTextCanvas> MakeDeferredFontCanvas() { return std::make_unique<FontCanvas>(); }

}  // namespace potamop

#if defined(__SANITIZE_ADDRESS__)
// Leak checks of sanitized builds skip two libraries' own losses: fontconfig
// 2.14 loses a few bytes while it parses its configuration, and SDL opens a
// D-Bus connection that it never closes. Every program with a canvas links
// this file, so the one list of suppressions lives here.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n";
}
// Keep the report of suppressions used off stderr: the game's stderr is for
// its own messages.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
