/*
 * Decodes uncompressed 8-bit bitmaps, divides them into a grid of cells and draws single cells
 * clipped to the surface. DecodeBmp8 checks the header and yields a palette with top-down indices.
 * The PictureItem constructor converts these once into surface pixels flagged as drawn or not, and
 * notes for each cell row where its drawn part begins and ends. Draw needs no palette after that:
 * it cuts those spans to the surface and copies through a mask.
 */
#include "platform/image_list.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace potamop {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
// Larger pictures than this are not ours; refusing them keeps a bad header
// from asking for gigabytes.
constexpr std::int64_t kMaxSide = 16384;

// Assembling the bytes singly makes the result independent of host byte order and alignment. These
// readers test no bounds, so callers must first make sure that the bytes exist.
std::uint16_t ReadU16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
         (std::uint32_t{b[at + 3]} << 24);
}

std::int32_t ReadI32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(ReadU32(b, at));
}

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string("Bitmap image is not valid: ") + what);
}

// Converted pixels carry this bit above their colour where they are drawn,
// so that drawing needs no second array and no branches.
constexpr std::uint32_t kDrawnBit = 0x80000000u;
constexpr std::uint32_t kPixelBits = 0x00FFFFFFu;

}  // namespace

IndexedPicture DecodeBmp8(std::span<const std::uint8_t> bytes) {
  // Offset of the info header: 14 behind a file header, or 0 when the data lacks the "BM" mark and
  // is taken to start with the info header itself.
  std::size_t info = 0;
  bool has_file_header = false;
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    has_file_header = true;
    info = kFileHeaderSize;
  }
  if (bytes.size() < info + kInfoHeaderSize) Fail("header is truncated");

  const std::uint32_t header_size = ReadU32(bytes, info);
  // Longer headers are accepted; their extra fields are skipped because the palette is located by
  // header_size, not by a fixed 40.
  if (header_size < kInfoHeaderSize) Fail("unsupported header");
  const std::int64_t width = ReadI32(bytes, info + 4);
  // Held in 64 bits so that even the lowest 32-bit height can be negated below; it then fails the
  // size limit.
  const std::int64_t raw_height = ReadI32(bytes, info + 8);
  const std::uint16_t planes = ReadU16(bytes, info + 12);
  const std::uint16_t bits = ReadU16(bytes, info + 14);
  const std::uint32_t compression = ReadU32(bytes, info + 16);
  const std::uint32_t colors_used = ReadU32(bytes, info + 32);
  if (planes != 1) Fail("plane count is not 1");
  if (bits != 8) Fail("not 8 bits per pixel");
  if (compression != 0) Fail("compressed");
  const bool top_down = raw_height < 0;
  const std::int64_t height = top_down ? -raw_height : raw_height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) Fail("bad size");
  if (colors_used > 256) Fail("too many colours");

  const std::size_t palette_at = info + header_size;
  // A count of 0 means the full table of 256 colours.
  const std::size_t palette_count = colors_used == 0 ? 256 : colors_used;
  if (header_size > bytes.size() || palette_at + palette_count * 4 > bytes.size())
    Fail("colour table is truncated");

  // Stored rows are padded to a multiple of 4 bytes: a width of 61 takes 64.
  const std::size_t stride = static_cast<std::size_t>((width + 3) / 4 * 4);
  std::size_t pixels_at = palette_at + palette_count * 4;
  if (has_file_header) {
    const std::uint32_t offset = ReadU32(bytes, 10);
    if (offset != 0) pixels_at = offset;
  }
  const std::size_t pixel_bytes = stride * static_cast<std::size_t>(height);
  // The first test must come first, since it keeps the unsigned subtraction in the second from
  // wrapping.
  if (pixels_at > bytes.size() || bytes.size() - pixels_at < pixel_bytes) Fail("pixel data is truncated");

  IndexedPicture picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  for (std::size_t i = 0; i < palette_count; ++i) {
    const std::size_t at = palette_at + i * 4;  // blue, green, red, reserved
    picture.palette[i] = PixelFromRgb(bytes[at + 2], bytes[at + 1], bytes[at]);
  }
  picture.indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::int64_t row = 0; row < height; ++row) {
    // Bitmaps with a positive height are stored bottom row first: at height 40, row 0 comes from
    // stored row 39.
    const std::int64_t stored = top_down ? row : height - 1 - row;
    std::memcpy(picture.indices.data() + row * width,
                bytes.data() + pixels_at + static_cast<std::size_t>(stored) * stride,
                static_cast<std::size_t>(width));
  }
  return picture;
}

PictureItem::PictureItem(IndexedPicture picture, const PictureSettings& settings)
    : picture_(std::move(picture)), settings_(settings) {
  const int w = picture_.width;
  const int h = picture_.height;
  if (w <= 0 || h <= 0 ||
      picture_.indices.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
    return;  // nothing to draw
  }
  // A pattern size of 0 stands for the whole side of the picture.
  cell_w_ = settings_.pattern_width == 0 ? w : settings_.pattern_width;
  cell_h_ = settings_.pattern_height == 0 ? h : settings_.pattern_height;
  const int step_x = cell_w_ + settings_.skip_width;
  const int step_y = cell_h_ + settings_.skip_height;
  // A cell as large as the picture is a single cell whatever the skips are, so even negative skips
  // pass here.
  if (cell_w_ == w && cell_h_ == h) {
    columns_ = rows_ = 1;
  } else if (cell_w_ > 0 && cell_h_ > 0 && settings_.skip_width >= 0 && settings_.skip_height >= 0) {
    // Overlapping cells (negative skips) are not supported: no cells then.
    columns_ = (w + settings_.skip_width) / step_x;
    // No gap is needed after the last cell, so one skip is added before dividing: height 130 with
    // cells of 40 and skips of 5 gives 135 / 45 = 3 rows, where 130 / 45 would lose one.
    rows_ = (h + settings_.skip_height) / step_y;
  }
  if (columns_ <= 0 || rows_ <= 0) {
    columns_ = rows_ = 0;
    return;
  }

  // The key is compared in surface colour, so every palette entry of the
  // key's colour is skipped, not only the one the key was picked from.
  const std::uint32_t key = PixelFromColor(settings_.transparent_color);
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  pixels_.resize(count);
  opaque_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The top byte is cleared so that bit 31 can tell drawn from skipped and nothing else.
    const std::uint32_t colour = picture_.palette[picture_.indices[i]] & kPixelBits;
    const bool drawn = !settings_.transparent || colour != key;
    opaque_[i] = drawn ? 1 : 0;
    pixels_[i] = colour | (drawn ? kDrawnBit : 0);
  }
  // One span per cell row, ordered by cell and then by row; Draw indexes them in the same way.
  spans_.resize(static_cast<std::size_t>(CellCount()) * static_cast<std::size_t>(cell_h_));
  for (int cell = 0; cell < CellCount(); ++cell) {
    const int left = cell % columns_ * step_x;
    const int top = cell / columns_ * step_y;
    for (int r = 0; r < cell_h_; ++r) {
      const std::uint8_t* drawn = opaque_.data() + static_cast<std::size_t>(top + r) * w + left;
      // If only columns 2 to 5 of 8 are drawn, the span is {2, 6}; undrawn pixels between them
      // stay inside and are left to the mask in Draw. A row with nothing drawn ends with begin
      // equal to end.
      int begin = 0, end = cell_w_;
      while (begin < end && !drawn[begin]) ++begin;
      while (end > begin && !drawn[end - 1]) --end;
      spans_[static_cast<std::size_t>(cell) * cell_h_ + r] = {static_cast<std::uint16_t>(begin),
                                                              static_cast<std::uint16_t>(end)};
    }
  }
}

void PictureItem::Draw(Surface& surface, int cell, int x, int y) const {
  if (cell < 0 || cell >= CellCount()) return;
  const long x0 = std::max(0L, static_cast<long>(x));
  const long y0 = std::max(0L, static_cast<long>(y));
  // x and y may lie near the 32-bit limits. The sum is made in long, 64 bits wide on 64-bit Linux,
  // so a picture far off the surface does not wrap back onto it.
  const long x1 = std::min(static_cast<long>(Surface::kWidth), static_cast<long>(x) + cell_w_);
  const long y1 = std::min(static_cast<long>(Surface::kHeight), static_cast<long>(y) + cell_h_);
  if (x0 >= x1 || y0 >= y1) return;

  const int w = picture_.width;
  const long left = static_cast<long>(cell % columns_) * (cell_w_ + settings_.skip_width);
  const long top = static_cast<long>(cell / columns_) * (cell_h_ + settings_.skip_height);
  const RowSpan* spans = spans_.data() + static_cast<std::size_t>(cell) * cell_h_;
  for (long dy = y0; dy < y1; ++dy) {
    const long r = dy - y;  // row within the cell
    // Columns within the cell that are both drawn and on the surface.
    const long b = std::max(static_cast<long>(spans[r].begin), x0 - x);
    // With x = -30 and a span of 0 to 60, b is 30 and e is 60, so columns 30 to 59 land on surface
    // columns 0 to 29.
    const long e = std::min(static_cast<long>(spans[r].end), x1 - x);
    if (b >= e) continue;
    const std::uint32_t* __restrict src = pixels_.data() + static_cast<std::size_t>((top + r) * w + left + b);
    std::uint32_t* __restrict dst = surface.Row(static_cast<int>(dy)) + (x + b);
    // Branch-free so that the compiler can do several pixels at a time.
    for (long i = 0; i < e - b; ++i) {
      // A set flag gives a mask of all ones, which takes the source colour; a clear flag gives 0,
      // which keeps the pixel already there.
      const std::uint32_t mask = 0u - (src[i] >> 31);
      dst[i] = (src[i] & mask & kPixelBits) | (dst[i] & ~mask);
    }
  }
}

void ImageList::Draw(Surface& surface, int item, int cell, int x, int y) const {
  // An item number out of range draws nothing, just as a cell number does in PictureItem::Draw.
  if (item < 0 || item >= Count()) return;
  items_[static_cast<std::size_t>(item)].Draw(surface, cell, x, y);
}

}  // namespace potamop
