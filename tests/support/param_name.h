// The name of a row of a parameterised test, made from the row's own words
// (its command line, its script, its message), so that CTest lists it as
// ".../potamop_scale_minus1" and `ctest -R` can pick it out:
//
//   INSTANTIATE_TEST_SUITE_P(Table, Suite, ::testing::Values(...),
//                            [](const auto& info) { return ParamName(info.param.text); });
//
// Letters and digits stay; a sign that begins a number is "minus" or "plus"
// ("-1" and "+1" differ), "=" is "eq" ("--scale=" and "--scale" differ);
// every other run of bytes is one "_". At most `most` characters, cut at a
// "_" in the second half where there is one; "empty" for a text with
// nothing to show. Two rows that come out alike stop the test program at
// its start, naming the name.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace potamop::testing {

inline std::string ParamName(std::string_view text, std::size_t most = 64) {
  const auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  std::string name;
  const auto word = [&](std::string_view w) {
    if (!name.empty() && name.back() != '_') name += '_';
    name += w;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool begins_number = (c == '-' || c == '+') && i + 1 < text.size() && digit(text[i + 1]) &&
                               (i == 0 || !alnum(text[i - 1]));
    if (alnum(c)) {
      name += c;
    } else if (begins_number) {
      word(c == '-' ? "minus" : "plus");
    } else if (c == '=') {
      word("eq");
      name += '_';
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  if (name.size() > most) {
    name.resize(most);
    const std::size_t cut = name.rfind('_');
    if (cut != std::string::npos && cut >= most / 2) name.resize(cut);
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "empty" : name;
}

}  // namespace potamop::testing
