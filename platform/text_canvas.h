// The text canvas of the back surface. The game sets the font size (points,
// turned into pixels at 96 dots per inch), the font colour, the brush style
// and colour, and writes UTF-8 texts by the top-left corner of their cell.
// Settings carry over from one text, and one frame, to the next.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/colors.h"
#include "platform/surface.h"

namespace potamop {

enum class BrushStyle { Clear, Solid };

// Character height in pixels of a font size in points at 96 dots per inch
// (size 18 is 24 px).
int FontPixels(int points);

class TextCanvas {
 public:
  virtual ~TextCanvas() = default;

  void SetFontSize(int points) { font_points_ = points; }
  void SetFontColor(TColor c) { font_color_ = c; }
  void SetBrushStyle(BrushStyle s) { brush_style_ = s; }
  void SetBrushColor(TColor c) { brush_color_ = c; }
  int FontSize() const { return font_points_; }
  TColor FontColor() const { return font_color_; }
  BrushStyle Brush() const { return brush_style_; }
  TColor BrushColor() const { return brush_color_; }

  // Width in pixels of a text in the font in force.
  virtual int TextWidth(std::string_view utf8) = 0;
  // Height in pixels of a text cell in the font in force.
  virtual int TextHeight() = 0;
  // Draws a text with its cell's top-left corner at (x, y), clipped to the
  // surface. With a solid brush the cell is filled first.
  virtual void TextOut(Surface& surface, int x, int y, std::string_view utf8) = 0;

 private:
  int font_points_ = 9;
  TColor font_color_ = clBlack;
  BrushStyle brush_style_ = BrushStyle::Solid;
  TColor brush_color_ = clWhite;
};

// No usable typeface: the message names what to install.
class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The canvas over the game's typeface (a proportional Japanese gothic found
// through fontconfig). Throws FontError when no such face can be opened.
std::unique_ptr<TextCanvas> MakeFontCanvas();

// The same canvas with the typeface found later: by LoadTypeface, or else by
// the first text measured or drawn, which may then throw FontError. Finding
// it reads fontconfig's whole configuration, the longest step of the game's
// start, which a first frame without text need not wait for.
class DeferredTextCanvas : public TextCanvas {
 public:
  // Finds and opens the typeface unless done; throws FontError.
  virtual void LoadTypeface() = 0;
};
std::unique_ptr<DeferredTextCanvas> MakeDeferredFontCanvas();

}  // namespace potamop
