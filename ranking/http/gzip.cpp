/*
 * Packs and unpacks gzip data in memory with zlib, and reads from a request whether a packed
 * answer may be sent. Gzip makes a single deflate call into a buffer sized beforehand, while
 * Gunzip does not know its output size and so grows the result block by block under a limit.
 * AcceptsGzip takes the header's list apart item by item and leaves the judgement of each q-value
 * to RefusedByQ.
 */
#include "ranking/http/gzip.h"

#include <zlib.h>

#include <cctype>

namespace potamop::ranking {

namespace {

constexpr int kGzipWindow = 15 + 16;  // zlib's largest window, with the gzip wrapper

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The letters of a are lowered and those of b are not, so b must be written in lower case.
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

// A q-value of exactly zero ("0", "0.0", "0.000") refuses the coding.
bool RefusedByQ(std::string_view params) {
  const auto q = params.find("q=");
  if (q == std::string_view::npos) return false;
  std::string_view value = Trim(params.substr(q + 2));
  if (value.empty() || value.front() != '0') return false;
  value.remove_prefix(1);
  if (value.empty()) return true;
  if (value.front() != '.') return false;
  value.remove_prefix(1);
  // For 0.5 the 5 is left after the dot, so the value is above zero and the coding is not refused;
  // for 0.000 nothing but zeros is left.
  return value.find_first_not_of('0') == std::string_view::npos;
}

}  // namespace

std::string Gzip(std::string_view bytes) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);  // the bound holds the whole member
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::optional<std::string> Gunzip(std::string_view gzipped, std::size_t most) {
  z_stream z{};
  if (inflateInit2(&z, kGzipWindow) != Z_OK) return std::nullopt;
  std::string out;
  char buffer[16384];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzipped.data()));
  z.avail_in = static_cast<uInt>(gzipped.size());
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
    // Checked after each block, so the result passes the limit by at most one buffer before the
    // loop ends, and the error status then turns the answer into nullopt.
    if (out.size() > most) status = Z_BUF_ERROR;
  }
  inflateEnd(&z);
  // Input that was cut short ends the loop without Z_STREAM_END; bytes left over after the member
  // are refused as well.
  if (status != Z_STREAM_END || z.avail_in != 0) return std::nullopt;
  return out;
}

bool AcceptsGzip(const HttpRequest& req) {
  const std::string* header = req.Header("accept-encoding");
  if (header == nullptr) return false;
  std::string_view list = *header;
  while (!list.empty()) {
    const auto comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    const auto semicolon = item.find(';');
    const std::string_view coding = Trim(item.substr(0, semicolon));
    const std::string_view params = semicolon == std::string_view::npos ? "" : item.substr(semicolon + 1);
    if ((SameLetters(coding, "gzip") || SameLetters(coding, "x-gzip") || coding == "*") &&
        !RefusedByQ(params))
      return true;
  }
  return false;
}

}  // namespace potamop::ranking
