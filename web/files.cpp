/*
 * Builds a table of embedded files and a version string from one list. The list is included twice
 * under different meanings of POTAMOP_SERVED: first to declare each file's plain, gzip and Brotli
 * arrays, then to make its table row. FilesVersion hashes that table on its first call and keeps
 * the result.
 */
#include "web/files.h"

#include <cstddef>
#include <cstdint>
#include <string>

// POTAMOP_SERVED(symbol, name, kind) for every file (web/CMakeLists.txt).
#define POTAMOP_SERVED(symbol, name, kind)   \
  extern const std::uint8_t symbol[];        \
  extern const std::size_t symbol##_size;    \
  extern const std::uint8_t symbol##_gz[];   \
  extern const std::size_t symbol##_gz_size; \
  extern const std::uint8_t symbol##_br[];   \
  extern const std::size_t symbol##_br_size;

namespace potamop::embedded {
#include "served_files.inc"
}  // namespace potamop::embedded
#undef POTAMOP_SERVED

namespace potamop::web {

namespace {

std::string_view Bytes(const std::uint8_t* p, std::size_t n) { return {reinterpret_cast<const char*>(p), n}; }

constexpr std::string_view kWasm = "application/wasm";
constexpr std::string_view kJs = "text/javascript; charset=utf-8";
constexpr std::string_view kCss = "text/css; charset=utf-8";
constexpr std::string_view kFont = "font/ttf";
constexpr std::string_view kText = "text/plain; charset=utf-8";

}  // namespace

std::span<const File> ViewerFiles() {
  using namespace potamop::embedded;
// The kind is pasted onto k_, so wasm picks k_wasm; a new kind needs its own constant below.
#define POTAMOP_SERVED(symbol, name, kind)                                             \
  {name, k_##kind, Bytes(symbol, symbol##_size), Bytes(symbol##_gz, symbol##_gz_size), \
   Bytes(symbol##_br, symbol##_br_size)},
  constexpr std::string_view k_wasm = kWasm, k_js = kJs, k_css = kCss, k_font = kFont, k_text = kText;
  static const File files[] = {
#include "served_files.inc"
  };
#undef POTAMOP_SERVED
  return files;
}

std::string_view FilesVersion() {
  // FNV-1a over every file's name and bytes: enough to tell one build's set
  // from another's.
  static const std::string version = [] {
    std::uint64_t h = 0xcbf29ce484222325u;
    const auto mix = [&h](std::string_view s) {
      for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
      // Ends each string, so "ab" then "c" feeds the hash differently from "a" then "bc".
      h = (h ^ 0xff) * 0x100000001b3u;
    };
    for (const File& f : ViewerFiles()) {
      mix(f.name);
      // The packed forms are left out, so a change in compression alone keeps the version.
      mix(f.bytes);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    // Fills from the right, lowest four bits first: 0x1f gives fourteen zeros, then "1f".
    for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = kDigits[h & 15];
    return out;
  }();
  return version;
}

}  // namespace potamop::web
