/*
 * Serves the score board over HTTP: a JSON API, a page and that page's two forms. A submission is
 * put to the per-client rate limit, its fields are checked, a game record is re-run by the prover,
 * and only then does the store see it. The result is an Outcome, which the route turns into JSON,
 * a redirect or the page. Handlers run on several pool threads at once and share the store, the
 * prover, the limiter and the semaphore that bounds re-runs. The constructor registers the routes;
 * Bind then has to succeed before Run is called.
 */
#include "ranking/server.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <thread>

#include "ranking/checks.h"
#include "ranking/page.h"

namespace potamop::ranking {

using httplib::Request;
using httplib::Response;
// Keys keep the order they are written in, as the answers are documented.
using json = nlohmann::ordered_json;

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kHtmlType = "text/html; charset=utf-8";
// Multipart framing around a record uploaded from the page.
constexpr std::size_t kFormSlack = 64 * 1024;

// Wall-clock time, which may step backwards; the SQLite store raises it to the latest time of an
// equal score, so later entries still sort after earlier ones.
std::int64_t NowMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Bytes that are not valid UTF-8 become the replacement character; with the default handler dump()
// would throw instead.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// A path for the router's regular expressions, matched literally.
std::string Literal(std::string_view path) {
  std::string out;
  for (const char c : path) {
    // With a base of "/a.b" this gives "/a\.b", which does not also match "/axb".
    if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// A JSON value as the text a form would have sent: strings as they are,
// whole numbers in decimal; anything else becomes text no check accepts.
std::string AsText(const json& v, bool numbers) {
  if (v.is_string()) return v.get<std::string>();
  // is_number_integer() holds for unsigned values too, and these need their own branch: above the
  // int64 maximum the signed one would come out negative. 5.0 is a float and ends up as empty
  // text.
  if (numbers && v.is_number_integer())
    return v.is_number_unsigned() ? std::to_string(v.get<std::uint64_t>())
                                  : std::to_string(v.get<std::int64_t>());
  return std::string();
}

bool IsLoopback(const std::string& address) {
  return address.starts_with("127.") || address == "::1" || address.starts_with("::ffff:127.");
}

// The one value of a form field, nullptr when it is missing; `repeated` is
// set when it came more than once.
const std::string* OneParam(const Request& req, const std::string& key, bool& repeated) {
  const auto range = req.params.equal_range(key);
  if (range.first == range.second) return nullptr;
  // The flag is set but never cleared, so one variable can gather the answer over several calls.
  // The pointer returned leads into req.params.
  if (std::next(range.first) != range.second) repeated = true;
  return &range.first->second;
}

const char* StatusText(int status) {
  switch (status) {
    case 400:
      return "bad request";
    case 404:
      return "not found";
    case 405:
      return "method not allowed";
    case 413:
      return "the body is over 1 MiB";
    case 414:
      return "the address is too long";
    case 431:
      return "the headers are too large";
    default:
      return status >= 500 ? "internal error" : "refused";
  }
}

}  // namespace

std::string ClientOf(const Request& req) {
  if (IsLoopback(req.remote_addr) && req.has_header("X-Forwarded-For")) {
    std::string forwarded = req.get_header_value("X-Forwarded-For");
    // From "a, b" the erase leaves " b" and the trim "b". A blank last part falls back to the
    // peer's address, and the cut at 64 characters bounds the key handed to the limiter.
    const auto comma = forwarded.rfind(',');
    if (comma != std::string::npos) forwarded.erase(0, comma + 1);
    const auto first = forwarded.find_first_not_of(" \t");
    const auto last = forwarded.find_last_not_of(" \t");
    if (first != std::string::npos)
      return forwarded.substr(first, std::min<std::size_t>(last - first + 1, 64));
  }
  return req.remote_addr;
}

// The answer to one submission: JSON for API clients, a message for the page.
struct RankingServer::Outcome {
  int status = 500;
  json body;
  std::string message;  // Japanese, for the page
  std::int64_t id = 0;  // the entry added (201)
};

namespace {

RankingServer::Outcome Refuse(int status, const std::string& error, const std::string& message) {
  RankingServer::Outcome out;
  out.status = status;
  out.body = json{{"error", error}};
  out.message = message;
  return out;
}

RankingServer::Outcome StoreDown(const StoreError& e) {
  std::fprintf(stderr, "potamop-ranking: %s\n", e.what());
  return Refuse(503, "the ranking's database is not available",
                "ただいま登録できません。しばらくしてからもう一度どうぞ。");
}

}  // namespace

// hardware_concurrency() may return 0 when the number is unknown; the floor of 1 is needed because
// a semaphore without slots would make the first record wait for ever.
RankingServer::RankingServer(Store& store, Prover prover, ServerConfig config)
    : store_(store),
      prover_(std::move(prover)),
      config_(std::move(config)),
      limit_(kSubmissionsPerMinute, std::chrono::minutes(1)),
      proof_slots_(std::make_unique<std::counting_semaphore<>>(
          std::max<std::ptrdiff_t>(1, static_cast<std::ptrdiff_t>(std::thread::hardware_concurrency())))) {
  const int threads = std::max(1, config_.threads);
  // httplib calls this when listening starts, after the constructor's locals are gone, hence the
  // copy of `threads`; it also takes over the pool and deletes it.
  http_.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  // Deadlines: a client that stalls for 5 s while sending or receiving is
  // dropped; an idle kept-alive connection is closed after 2 s.
  http_.set_read_timeout(5, 0);
  http_.set_write_timeout(5, 0);
  http_.set_keep_alive_timeout(2);
  http_.set_keep_alive_max_count(100);
  // Answers go out as soon as they are written (headers and body are two
  // writes; without this the second waits for the client's delayed ACK).
  http_.set_tcp_nodelay(true);
  // This bounds the whole body, 1 MiB + 64 KiB = 1114112 bytes; a raw record between the two
  // limits gets through here and is refused by SubmitRecord.
  http_.set_payload_max_length(kMaxRecordBytes + kFormSlack);
  http_.set_default_headers({
      {"Content-Security-Policy",
       "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; base-uri 'none'; "
       "frame-ancestors 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "DENY"},
      {"Referrer-Policy", "no-referrer"},
      {"Cache-Control", "no-store"},
  });
  Routes();
}

bool RankingServer::Bind(const std::string& host, int port) {
  if (port == 0) {
    port_ = http_.bind_to_any_port(host);
    return port_ > 0;
  }
  port_ = port;
  return http_.bind_to_port(host, port);
}

void RankingServer::Run() { http_.listen_after_bind(); }

bool RankingServer::Admit(const Request& req, Outcome& refused) {
  if (limit_.Allow(ClientOf(req), RateLimit::Clock::now())) return true;
  // Both texts spell out the limit and its minute, so they have to change along with
  // kSubmissionsPerMinute and the window given to limit_.
  refused = Refuse(429, "too many submissions: at most 30 a minute",
                   "送信が多すぎます。1分ほど待ってからもう一度どうぞ。");
  return false;
}

// A null pointer means the field was not sent; an empty text goes on to the checks. The first rule
// broken gives the answer: 400 for input that cannot be read, 422 for a well-formed pass that does
// not fit the score.
RankingServer::Outcome RankingServer::SubmitTyped(const Request&, const std::string* name,
                                                  const std::string* score, const std::string* pass) {
  if (name == nullptr || score == nullptr || pass == nullptr) {
    return Refuse(400, "name, score and pass are all needed", "名前・Score・Pass をすべて入力してください。");
  }
  if (!IsValidName(*name)) {
    return Refuse(400, "name must be 1 to 20 characters of text without control characters",
                  "名前は1〜20文字で入力してください（制御文字は使えません）。");
  }
  const auto value = ParseScore(*score);
  if (!value) {
    return Refuse(400, "score must be a decimal number from 0 to 2147483647",
                  "Score は 0〜2147483647 の半角数字で入力してください。");
  }
  if (!IsDecimalInteger(*pass)) {
    return Refuse(400, "pass must be a decimal number", "Pass は半角数字で入力してください。");
  }
  if (!PassMatches(*value, *pass)) {
    return Refuse(422, "pass is not the check number of this score",
                  "Pass が Score と合いません。ゲームオーバー画面の数字をもう一度確かめてください。");
  }
  try {
    // `placed` is used without a test because a typed entry has no digest: the SQLite store keeps
    // that as NULL, which never conflicts, and only a conflict makes its Add return nothing.
    const auto placed = store_.Add(Submission{*name, *value, false, NowMicros(), {}, 0, {}});
    Outcome out;
    out.status = 201;
    out.id = placed->id;
    out.body = json{{"id", placed->id}, {"place", placed->place}};
    out.message = "登録しました。いま " + std::to_string(placed->place) + " 位です。";
    return out;
  } catch (const StoreError& e) {
    return StoreDown(e);
  }
}

RankingServer::Outcome RankingServer::SubmitRecord(const Request&, const std::string* name,
                                                   std::string_view record) {
  if (record.size() > kMaxRecordBytes) {
    return Refuse(413, "the record is over 1 MiB", "ゲーム記録が大きすぎます（1 MiB まで）。");
  }
  if (name == nullptr) return Refuse(400, "name is needed", "名前を入力してください。");
  if (!IsValidName(*name)) {
    return Refuse(400, "name must be 1 to 20 characters of text without control characters",
                  "名前は1〜20文字で入力してください（制御文字は使えません）。");
  }
  // Declared outside the block so that the slot is given back before the store is called, not held
  // while the database is waited for.
  Proof proof;
  {
    // Re-runs take a core each; the rest wait their turn, so pages are still
    // served while records are proven.
    proof_slots_->acquire();
    // Gives the slot back even when the prover throws; a slot lost on each failure would in time
    // leave every record waiting.
    struct Release {
      std::counting_semaphore<>& s;
      ~Release() { s.release(); }
    } release{*proof_slots_};
    proof = prover_(record);
  }
  // Whatever is neither of the two kinds refused here counts as proven, so a kind added to Proof
  // needs its own case, or its record would be stored as verified.
  if (proof.kind == Proof::Kind::kUnreadable) {
    return Refuse(422, "the record cannot be read: " + proof.reason,
                  "ゲーム記録として読めません（" + proof.reason + "）。");
  }
  if (proof.kind == Proof::Kind::kDisagrees) {
    const std::string frame = std::to_string(proof.frame);
    return Refuse(
        422, "the re-run disagrees with the record at frame " + frame + ": " + proof.reason,
        "ゲームを再実行した結果が記録と合いません（" + frame + " フレーム目: " + proof.reason + "）。");
  }
  try {
    const auto placed = store_.Add(
        Submission{*name, proof.score, true, NowMicros(), proof.digest, proof.frames, proof.rules});
    // Nothing returned means the digest is already there. The insert itself finds that out, so of
    // two copies of a record sent at the same moment only one goes in.
    if (!placed) {
      return Refuse(409, "this game record was sent before", "このゲーム記録はもう登録されています。");
    }
    Outcome out;
    out.status = 201;
    out.id = placed->id;
    out.body = json{{"id", placed->id}, {"place", placed->place}, {"score", proof.score}, {"verified", true}};
    out.message = "スコア " + std::to_string(proof.score) + " を証明しました。いま " +
                  std::to_string(placed->place) + " 位です。";
    return out;
  } catch (const StoreError& e) {
    return StoreDown(e);
  }
}

// Reads the board afresh, so it may throw StoreError, which the callers have to catch. An outcome,
// when given, takes precedence over the `added` parameter.
std::string RankingServer::Page(const Request& req, const Outcome* outcome, const std::string* typed_name,
                                const std::string* record_name) {
  PageView view;
  view.base = config_.base;
  view.board = store_.Top(100);
  if (outcome != nullptr) {
    view.tone = outcome->status < 300 ? PageView::Tone::kDone : PageView::Tone::kRefused;
    view.message = outcome->message;
  } else if (req.has_param("added")) {
    // After a form's entry went in: where it stands now.
    const auto id = ParseScore(req.get_param_value("added"));
    // ParseScore reads the id as well; one it refuses, or one no entry has, leaves the plain board
    // without a message.
    const auto place = id ? store_.PlaceOf(*id) : std::nullopt;
    if (place) {
      view.highlight_id = *id;
      view.tone = PageView::Tone::kDone;
      view.message = "登録しました。いま " + std::to_string(*place) + " 位です。";
    }
  }
  if (typed_name != nullptr) view.typed_name = *typed_name;
  if (record_name != nullptr) view.record_name = *record_name;
  return RenderPage(view);
}

void RankingServer::Routes() {
  const std::string base = Literal(config_.base);
  const auto send_json = [](Response& res, const Outcome& out) {
    res.status = out.status;
    res.set_content(Dump(out.body), kJsonType);
  };
  // A form's answer: to the board on success (so reloading does not send it
  // again), else the page with the reason.
  const auto send_form = [this](const Request& req, Response& res, const Outcome& out,
                                const std::string* typed, const std::string* recorded) {
    // 303 makes the browser follow with a GET. For base "/ranking" and entry 42 it goes to
    // "/ranking/?added=42#added", where Page looks up the place.
    if (out.status == 201) {
      res.status = 303;
      res.set_header("Location", config_.base + "/?added=" + std::to_string(out.id) + "#added");
      return;
    }
    res.status = out.status;
    try {
      res.set_content(Page(req, &out, typed, recorded), kHtmlType);
    } catch (const StoreError& e) {
      // The page needs the board, so it can fail although the refusal did not. This answer is
      // built without the store, and its 503 replaces the first status.
      const Outcome down = StoreDown(e);
      res.status = down.status;
      res.set_content("<!DOCTYPE html><meta charset=\"utf-8\"><p>" + EscapeHtml(down.message) + "</p>",
                      kHtmlType);
    }
  };

  // Outside the base and without touching the store: "ok" says that requests are served, not that
  // the database works.
  http_.Get("/healthz",
            [](const Request&, Response& res) { res.set_content("ok", "text/plain; charset=utf-8"); });

  http_.Get(base + "/?", [this](const Request& req, Response& res) {
    try {
      res.set_content(Page(req, nullptr, nullptr, nullptr), kHtmlType);
    } catch (const StoreError& e) {
      const Outcome down = StoreDown(e);
      res.status = down.status;
      res.set_content("<!DOCTYPE html><meta charset=\"utf-8\"><p>" + EscapeHtml(down.message) + "</p>",
                      kHtmlType);
    }
  });

  http_.Get(base + "/ranking\\.css", [](const Request&, Response& res) {
    res.set_header("Cache-Control", "max-age=3600");
    res.set_content(std::string(StyleSheet()), "text/css; charset=utf-8");
  });

  http_.Get(base + "/api/top", [send_json, this](const Request& req, Response& res) {
    std::int64_t limit = 10;
    if (req.has_param("limit")) {
      bool repeated = false;
      const std::string* text = OneParam(req, "limit", repeated);
      const auto value = ParseScore(*text);
      if (repeated || !value || *value < 1 || *value > 100) {
        return send_json(res, Refuse(400, "limit must be a whole number from 1 to 100", ""));
      }
      limit = *value;
    }
    try {
      // Made an array at once, so that an empty board gives [] and not null.
      json entries = json::array();
      std::int64_t place = 0;
      for (const Entry& e : store_.Top(limit)) {
        entries.push_back({{"place", ++place},
                           {"name", e.name},
                           {"score", e.score},
                           {"verified", e.verified},
                           {"submitted", IsoTime(e.submitted_us)}});
      }
      Outcome out;
      out.status = 200;
      out.body = json{{"entries", std::move(entries)}};
      send_json(res, out);
    } catch (const StoreError& e) {
      send_json(res, StoreDown(e));
    }
  });

  http_.Post(base + "/api/scores", [send_json, this](const Request& req, Response& res) {
    Outcome out;
    if (!Admit(req, out)) return send_json(res, out);
    const std::string type = req.get_header_value("Content-Type");
    if (type.starts_with("application/json")) {
      // With exceptions off a syntax error gives a discarded value, answered below with 400
      // instead of ending as a 500.
      const json j = json::parse(req.body, nullptr, false);
      if (j.is_discarded() || !j.is_object()) {
        return send_json(res, Refuse(400, "the body is not a JSON object", ""));
      }
      std::string name, score, pass;
      // Tells a missing key (null) from one of the wrong type (empty text), so {"pass": null} is
      // left to the check of pass rather than counted as missing. The texts live outside because
      // the pointers returned lead to them.
      const auto field = [&](const char* key, bool numbers, std::string& text) -> const std::string* {
        if (!j.contains(key)) return nullptr;
        text = AsText(j.at(key), numbers);
        return &text;
      };
      const std::string* n = field("name", false, name);
      const std::string* s = field("score", true, score);
      const std::string* p = field("pass", true, pass);
      return send_json(res, SubmitTyped(req, n, s, p));
    }
    if (type.starts_with("application/x-www-form-urlencoded")) {
      bool repeated = false;
      const std::string* n = OneParam(req, "name", repeated);
      const std::string* s = OneParam(req, "score", repeated);
      const std::string* p = OneParam(req, "pass", repeated);
      // Fields of the query string and of the body share req.params, so a name given in both
      // counts as repeated.
      if (repeated) return send_json(res, Refuse(400, "each field may come only once", ""));
      return send_json(res, SubmitTyped(req, n, s, p));
    }
    send_json(res, Refuse(400, "send name, score and pass form-encoded or as a JSON object", ""));
  });

  http_.Post(base + "/api/records", [send_json, this](const Request& req, Response& res) {
    Outcome out;
    if (!Admit(req, out)) return send_json(res, out);
    bool repeated = false;
    const std::string* name = OneParam(req, "name", repeated);
    if (repeated) return send_json(res, Refuse(400, "name may come only once", ""));
    send_json(res, SubmitRecord(req, name, req.body));
  });

  // The page's own forms: the same checks, answered with the page.
  http_.Post(base + "/score", [send_form, this](const Request& req, Response& res) {
    Outcome out;
    bool repeated = false;
    const std::string* n = OneParam(req, "name", repeated);
    const std::string* s = OneParam(req, "score", repeated);
    const std::string* p = OneParam(req, "pass", repeated);
    // The fields are read before this so that a client over the limit still gets its name back in
    // the form; `out` then already holds the 429.
    if (Admit(req, out)) {
      out = repeated ? Refuse(400, "each field may come only once", "同じ項目が二度送られました。")
                     : SubmitTyped(req, n, s, p);
    }
    send_form(req, res, out, n, nullptr);
  });

  http_.Post(base + "/record", [send_form, this](const Request& req, Response& res) {
    Outcome out;
    const bool has_name = req.has_file("name");
    const std::string name = has_name ? req.get_file_value("name").content : std::string();
    if (Admit(req, out)) {
      // A browser sends an empty part without a file name when no file was chosen. A chosen file
      // that is empty has a name and goes on to SubmitRecord.
      const bool has_record = req.has_file("record") && (!req.get_file_value("record").filename.empty() ||
                                                         !req.get_file_value("record").content.empty());
      if (!has_record) {
        out = Refuse(400, "no record was sent", "ゲーム記録のファイルを選んでください。");
      } else {
        // get_file_value() returns a copy that lives to the end of this statement, as long as
        // SubmitRecord's view needs it; a string_view kept in a variable would dangle.
        out = SubmitRecord(req, has_name ? &name : nullptr, req.get_file_value("record").content);
      }
    }
    send_form(req, res, out, nullptr, has_name ? &name : nullptr);
  });

  // Answers the server makes itself (404, 413 before the body is read, ...)
  // are JSON too, or the page for the page's own forms.
  const std::string score_form = config_.base + "/score";
  const std::string record_form = config_.base + "/record";
  http_.set_error_handler(httplib::Server::HandlerWithResponse(
      [this, score_form, record_form](const Request& req, Response& res) {
        // An answer a route has written stays as it is; only empty ones are filled in.
        if (!res.body.empty() || res.status == 303) return httplib::Server::HandlerResponse::Unhandled;
        if (req.path == score_form || req.path == record_form) {
          Outcome out = Refuse(res.status, StatusText(res.status),
                               res.status == 413 ? "ゲーム記録が大きすぎます（1 MiB まで）。"
                                                 : "送信を受け付けられませんでした。");
          try {
            res.set_content(Page(req, &out, nullptr, nullptr), kHtmlType);
            return httplib::Server::HandlerResponse::Handled;
          } catch (const StoreError&) {
          }
        }
        res.set_content(Dump(json{{"error", StatusText(res.status)}}), kJsonType);
        return httplib::Server::HandlerResponse::Handled;
      }));
  // Whatever no route catches, an exception from the prover for instance, ends here as a 500 whose
  // details go only to the log.
  http_.set_exception_handler([](const Request&, Response& res, std::exception_ptr ep) {
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "potamop-ranking: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "potamop-ranking: unknown failure\n");
    }
    res.status = 500;
    res.set_content(Dump(json{{"error", "internal error"}}), kJsonType);
  });
}

}  // namespace potamop::ranking
