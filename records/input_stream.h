// A record's input stream: the handler calls between frames and each
// frame's LagCount, written as the game runs and read back frame by frame.
// The frame byte and its forms are described in docs/record-format.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace potamop::records {

// Most events one frame of a record may hold.
inline constexpr int kMaxEventsPerFrame = 255;

// One handler call between two frames, as the main window received it.
struct InputEvent {
  enum class Kind : std::uint8_t { kMove = 1, kDown = 2, kKey = 3, kDisplayInit = 4 };
  Kind kind = Kind::kMove;
  std::int32_t x = 0, y = 0;  // kMove: the pointer, surface pixels
  std::uint8_t button = 0;    // kDown: 0 left, 1 right, 2 middle
  std::uint16_t key = 0;      // kKey: the virtual-key code
  std::uint8_t shift = 0;     // kKey: ssShift | ssAlt | ssCtrl
  bool operator==(const InputEvent&) const = default;
};

// Encodes the input stream as the game runs: events between frames (pointer
// moves that follow one another keep only the last one: each sets the same
// fields afresh), then the frame with its LagCount.
class InputWriter {
 public:
  InputWriter(std::int32_t pointer_x, std::int32_t pointer_y) : px_(pointer_x), py_(pointer_y) {}
  void Event(const InputEvent& e);
  // Closes one frame; false when its events pass the format's limits (the
  // record cannot be kept).
  bool Frame(std::int32_t lag);
  // The bytes written since the start or since ForgetBytes.
  const std::string& Bytes() const { return out_; }
  // Forgets the bytes written so far; the frames after go on from them.
  void ForgetBytes() { out_.clear(); }
  std::string TakeBytes() { return std::move(out_); }
  std::int64_t Frames() const { return frames_; }

 private:
  std::string out_;
  std::vector<InputEvent> pending_;
  std::int32_t px_, py_;
  std::int32_t lag_ = 0;
  std::int64_t frames_ = 0;
};

// Reads the input stream back frame by frame.
class InputReader {
 public:
  InputReader(std::string_view bytes, std::int32_t pointer_x, std::int32_t pointer_y)
      : p_(bytes.data()), end_(bytes.data() + bytes.size()), px_(pointer_x), py_(pointer_y) {}
  // The next frame's events and LagCount; false with a reason when the
  // stream is malformed or ends.
  bool Next(std::vector<InputEvent>& events, std::int32_t& lag, std::string& reason);
  bool AtEnd() const { return p_ == end_; }
  std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }

 private:
  const char* p_;
  const char* end_;
  std::int32_t px_, py_;
  std::int32_t lag_ = 0;
};

}  // namespace potamop::records
