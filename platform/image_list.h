// The picture list: 8-bit pictures cut into pattern cells, drawn onto the
// back surface with or without their key colour. Built from 8-bit BMP files.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/colors.h"
#include "platform/surface.h"

namespace potamop {

// A decoded 8-bit picture: palette indices row by row from the top, and its
// 256-entry colour table as surface pixels (0x00RRGGBB).
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;
  std::array<std::uint32_t, 256> palette{};
};

// Decodes an uncompressed 8-bit BMP (file header optional). Throws
// std::runtime_error on anything else.
IndexedPicture DecodeBmp8(std::span<const std::uint8_t> bytes);

struct PictureSettings {
  int pattern_width = 0;   // 0: the picture's width
  int pattern_height = 0;  // 0: the picture's height
  int skip_width = 0;
  int skip_height = 0;
  bool transparent = false;
  TColor transparent_color = clBlack;
};

class PictureItem {
 public:
  PictureItem(IndexedPicture picture, const PictureSettings& settings);

  int Width() const { return picture_.width; }
  int Height() const { return picture_.height; }
  int CellWidth() const { return cell_w_; }
  int CellHeight() const { return cell_h_; }
  int CellCount() const { return columns_ * rows_; }
  const IndexedPicture& Picture() const { return picture_; }
  const PictureSettings& Settings() const { return settings_; }

  // Draws cell `cell` with its top-left corner at (x, y), clipped to the
  // surface; a cell outside the item draws nothing.
  void Draw(Surface& surface, int cell, int x, int y) const;

 private:
  IndexedPicture picture_;
  PictureSettings settings_;
  int cell_w_ = 0, cell_h_ = 0, columns_ = 0, rows_ = 0;
  std::vector<std::uint32_t> pixels_;  // converted to surface pixels
  std::vector<std::uint8_t> opaque_;   // 1 where the pixel is drawn
  // Per cell and cell row, the columns [begin, end) between the first and the
  // last drawn pixel; drawing looks only there.
  struct RowSpan {
    std::uint16_t begin = 0, end = 0;
  };
  std::vector<RowSpan> spans_;
};

class ImageList {
 public:
  void Add(PictureItem item) { items_.push_back(std::move(item)); }
  int Count() const { return static_cast<int>(items_.size()); }
  const PictureItem& Item(int i) const { return items_.at(static_cast<std::size_t>(i)); }
  // Item i, cell c at (x, y); an item index out of range draws nothing.
  void Draw(Surface& surface, int item, int cell, int x, int y) const;

 private:
  std::vector<PictureItem> items_;
};

}  // namespace potamop
