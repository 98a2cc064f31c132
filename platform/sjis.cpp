#include "platform/sjis.h"

#include <iconv.h>

#include <cstddef>

namespace potamop {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
bool IsHalfWidthKatakana(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }

// One iconv descriptor per call of ShiftJisToUtf8.
class Cp932 {
 public:
  Cp932() : cd_(iconv_open("UTF-8", "CP932")) {}
  ~Cp932() {
    if (ok()) iconv_close(cd_);
  }
  Cp932(const Cp932&) = delete;
  Cp932& operator=(const Cp932&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Appends the UTF-8 of one whole character; false when it has none.
  bool Append(std::string_view ch, std::string& out) {
    if (!ok()) return false;
    char in_buf[2];
    char out_buf[8];
    ch.copy(in_buf, sizeof(in_buf));
    char* in = in_buf;
    std::size_t in_left = ch.size();
    char* to = out_buf;
    std::size_t out_left = sizeof(out_buf);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // fresh state
    if (iconv(cd_, &in, &in_left, &to, &out_left) == static_cast<std::size_t>(-1) || in_left != 0)
      return false;
    out.append(out_buf, static_cast<std::size_t>(to - out_buf));
    return true;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string ShiftJisToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  Cp932 cp932;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
    } else if (IsHalfWidthKatakana(b)) {
      // U+FF61..U+FF9F, three bytes in UTF-8.
      const unsigned cp = 0xFF61u + (b - 0xA1u);
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
      ++i;
    } else if (IsLead(b) && i + 1 < bytes.size() && IsTrail(static_cast<unsigned char>(bytes[i + 1]))) {
      if (cp932.Append(bytes.substr(i, 2), out)) {
        i += 2;
      } else {
        // A pair the code page leaves unassigned is one bad character, unless
        // its second byte is ASCII, which is then read on its own.
        out.append(kReplacement);
        i += static_cast<unsigned char>(bytes[i + 1]) < 0x80 ? 1 : 2;
      }
    } else {
      out.append(kReplacement);
      ++i;
    }
  }
  return out;
}

}  // namespace potamop
