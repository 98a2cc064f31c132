// The board in PostgreSQL, for several servers behind a proxy on one
// database. This is only the binding of statements (each prepared once per
// connection); the board's SQL is in board_sql.cpp, where the servers' turns
// are taken under the advisory locks named here.
#include <libpq-fe.h>

#include <charconv>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "ranking/storage/board_sql.h"
#include "ranking/storage/open_store.h"

namespace potamop::ranking {

namespace {

std::string OneLine(std::string message) {
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  for (char& c : message) {
    if (c == '\n' || c == '\t') c = ' ';
  }
  return message;
}

[[noreturn]] void Fail(PGconn* conn, PGresult* r) {
  std::string message = "postgresql: " + OneLine(r ? PQresultErrorMessage(r) : PQerrorMessage(conn));
  PQclear(r);
  throw StoreError(message);
}

// Takes ownership of `r`; throws StoreError unless it is a success.
PGresult* Check(PGconn* conn, PGresult* r) {
  const ExecStatusType status = PQresultStatus(r);
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) Fail(conn, r);
  return r;
}

// The board's ?N placeholders as PostgreSQL's $N, and how many there are.
std::string Placeholders(const std::string& sql, int& count) {
  std::string out = sql;
  count = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '?') continue;
    out[i] = '$';
    int n = 0;
    std::from_chars(out.data() + i + 1, out.data() + out.size(), n);
    count = std::max(count, n);
  }
  return out;
}

class PostgresStatement final : public SqlStatement {
 public:
  PostgresStatement(PGconn* conn, std::string name, int parameters)
      : conn_(conn),
        name_(std::move(name)),
        values_(static_cast<std::size_t>(parameters)),
        pointers_(values_.size()),
        lengths_(values_.size()),
        formats_(values_.size()) {
    Reset();
  }
  ~PostgresStatement() override { PQclear(result_); }
  PostgresStatement(const PostgresStatement&) = delete;
  PostgresStatement& operator=(const PostgresStatement&) = delete;
  const std::string& name() const { return name_; }
  std::size_t parameters() const { return values_.size(); }

  void Bind(int i, std::int64_t v) override { Value(i) = std::to_string(v); }
  void Bind(int i, std::string_view v) override { Value(i).assign(v); }
  void BindBytes(int i, std::string_view v) override {
    Value(i).assign(v);
    formats_[Index(i)] = 1;  // sent as they are, not as text
  }
  void BindNull(int i) override { null_[Index(i)] = true; }
  bool Step() override {
    if (result_ == nullptr) {
      for (std::size_t i = 0; i < values_.size(); ++i) {
        pointers_[i] = null_[i] ? nullptr : values_[i].c_str();
        lengths_[i] = static_cast<int>(values_[i].size());
      }
      result_ = Check(conn_, PQexecPrepared(conn_, name_.c_str(), static_cast<int>(values_.size()),
                                            pointers_.data(), lengths_.data(), formats_.data(), 0));
      row_ = 0;
    } else {
      ++row_;
    }
    return row_ < PQntuples(result_);
  }
  std::int64_t Int(int col) override {
    const char* p = PQgetvalue(result_, row_, col);
    std::int64_t v = 0;
    std::from_chars(p, p + PQgetlength(result_, row_, col), v);
    return v;
  }
  std::string Text(int col) override {
    return std::string(PQgetvalue(result_, row_, col),
                       static_cast<std::size_t>(PQgetlength(result_, row_, col)));
  }
  std::string Bytes(int col) override {
    // bytea comes as text (hex, or the older escapes); libpq reads either.
    std::size_t size = 0;
    unsigned char* bytes =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(result_, row_, col)), &size);
    if (bytes == nullptr) throw StoreError("postgresql: out of memory reading binary data");
    std::string out(reinterpret_cast<const char*>(bytes), size);
    PQfreemem(bytes);
    return out;
  }
  bool Bool(int col) override { return *PQgetvalue(result_, row_, col) == 't'; }
  bool IsNull(int col) override { return PQgetisnull(result_, row_, col) == 1; }
  void Reset() noexcept override {
    PQclear(result_);
    result_ = nullptr;
    null_.assign(values_.size(), true);  // until bound
    formats_.assign(values_.size(), 0);
  }

 private:
  std::size_t Index(int i) const {
    if (i < 1 || static_cast<std::size_t>(i) > values_.size())
      throw StoreError("postgresql: no parameter ?" + std::to_string(i));
    return static_cast<std::size_t>(i - 1);
  }
  std::string& Value(int i) {
    const std::size_t at = Index(i);
    null_[at] = false;
    return values_[at];
  }

  PGconn* conn_;
  const std::string name_;
  std::vector<std::string> values_;
  std::vector<const char*> pointers_;
  std::vector<int> lengths_;  // read for binary values only
  std::vector<int> formats_;  // 0 text, 1 binary
  std::vector<bool> null_;
  PGresult* result_ = nullptr;
  int row_ = 0;
};

class PostgresConnection final : public SqlConnection {
 public:
  explicit PostgresConnection(const std::string& url) {
    // A database that does not answer is given up on after 10 s; settings in
    // the URL itself come later and win.
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"10", "potamop-ranking", url.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
      std::string message = "postgresql: " + OneLine(conn_ ? PQerrorMessage(conn_) : "out of memory");
      PQfinish(conn_);
      throw StoreError(message);
    }
    // Notices ("already exists, skipping" at every start) are no errors.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
  }
  ~PostgresConnection() override {
    statements_.clear();
    PQfinish(conn_);
  }
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  SqlStatement& Prepare(const std::string& sql) override { return Prepared(sql); }

  // The whole list in one exchange (libpq's pipeline): on a database a
  // round trip away, a batch of entries costs one wait instead of two for
  // every entry.
  void RunTogether(std::vector<SqlCall>& calls) override {
    std::vector<const PostgresStatement*> statements;
    statements.reserve(calls.size());
    for (const SqlCall& call : calls) statements.push_back(&Prepared(call.sql));
    if (PQenterPipelineMode(conn_) != 1) Fail(conn_, nullptr);
    std::vector<std::string> numbers;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const std::vector<SqlValue>& parameters = calls[i].parameters;
      if (parameters.size() != statements[i]->parameters())
        throw StoreError("postgresql: parameters do not match the statement");
      numbers.assign(parameters.size(), std::string());
      values.assign(parameters.size(), nullptr);
      lengths.assign(parameters.size(), 0);
      formats.assign(parameters.size(), 0);
      for (std::size_t p = 0; p < parameters.size(); ++p) {
        if (const auto* number = std::get_if<std::int64_t>(&parameters[p])) {
          numbers[p] = std::to_string(*number);
          values[p] = numbers[p].c_str();
        } else if (const auto* text = std::get_if<std::string>(&parameters[p])) {
          values[p] = text->c_str();
        } else if (const auto* bytes = std::get_if<SqlBytes>(&parameters[p])) {
          values[p] = bytes->bytes.data();  // never null, even when empty
          lengths[p] = static_cast<int>(bytes->bytes.size());
          formats[p] = 1;
        }
      }
      if (PQsendQueryPrepared(conn_, statements[i]->name().c_str(), static_cast<int>(values.size()),
                              values.data(), lengths.data(), formats.data(), 0) != 1) {
        Fail(conn_, nullptr);
      }
    }
    if (PQpipelineSync(conn_) != 1) Fail(conn_, nullptr);
    // Every result is read up to the sync, so that the connection leaves
    // the pipeline whole; the first error is the one told.
    std::string error;
    for (SqlCall& call : calls) {
      PGresult* r = PQgetResult(conn_);
      if (r == nullptr) Fail(conn_, nullptr);  // the server is gone
      const ExecStatusType status = PQresultStatus(r);
      call.rows.clear();
      if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
        for (int row = 0; row < PQntuples(r); ++row) {
          auto& out = call.rows.emplace_back();
          for (int c = 0; c < call.columns; ++c) {
            std::int64_t v = 0;
            const char* text = PQgetvalue(r, row, c);
            std::from_chars(text, text + PQgetlength(r, row, c), v);
            out.push_back(v);
          }
        }
      } else if (error.empty()) {
        error = OneLine(status == PGRES_PIPELINE_ABORTED ? "a statement before this one failed"
                                                         : PQresultErrorMessage(r));
      }
      PQclear(r);
      PQclear(PQgetResult(conn_));  // the end of this statement's results
    }
    PGresult* sync = PQgetResult(conn_);
    const bool synced = PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    PQclear(sync);
    if (!synced || PQexitPipelineMode(conn_) != 1) Fail(conn_, nullptr);
    if (!error.empty()) throw StoreError("postgresql: " + error);
  }

  void Exec(const std::string& sql) override { PQclear(Check(conn_, PQexec(conn_, sql.c_str()))); }
  bool Healthy() override {
    return PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE &&
           PQpipelineStatus(conn_) == PQ_PIPELINE_OFF;
  }
  // The server reports both settings as the session starts (and
  // in_hot_standby again when a standby is promoted).
  bool ReadOnly() override {
    for (const char* name : {"default_transaction_read_only", "in_hot_standby"}) {
      const char* value = PQparameterStatus(conn_, name);
      if (value != nullptr && std::string_view(value) == "on") return true;
    }
    return false;
  }

 private:
  PostgresStatement& Prepared(const std::string& sql) {
    auto& statement = statements_[sql];
    if (statement == nullptr) {
      int parameters = 0;
      const std::string text = Placeholders(sql, parameters);
      std::string name = "p";
      name += std::to_string(statements_.size());
      PQclear(Check(conn_, PQprepare(conn_, name.c_str(), text.c_str(), parameters, nullptr)));
      statement = std::make_unique<PostgresStatement>(conn_, std::move(name), parameters);
    }
    return *statement;
  }

  PGconn* conn_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<PostgresStatement>> statements_;
};

}  // namespace

SqlDialect PostgresDialect() {
  // Any numbers 0..2^31 will do; all servers on one database agree on them.
  return SqlDialect{
      .one_writer = false,
      .begin_write = "BEGIN",
      .id_column = "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY",
      .boolean = "BOOLEAN",
      .bytes = "BYTEA",
      .counts_options = "",
      .unlogged = "UNLOGGED ",
      .bytewise = " COLLATE \"C\"",
      .proven = "verified",
      .migration_lock = "SELECT pg_advisory_xact_lock(726305)",
      // Servers enter their batches in turn: places, per-score counts and
      // ranks among equals stay true, and two batches never wait for each
      // other's rows of the counts.
      .board_lock = "SELECT pg_advisory_xact_lock(726307)",
      .pace_lock = "SELECT pg_advisory_xact_lock(726306)",
      // The database's own synchronous_commit (on, unless its keeper chose
      // otherwise) for the board; the count's unlogged table need not wait.
      .durable_commits = "RESET synchronous_commit",
      .loose_commits = "SET synchronous_commit = off",
      .has_column =
          "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = current_schema()"
          " AND table_name = ?1 AND column_name = ?2",
  };
}

SqlBackend PostgresBackend(const std::string& url) {
  return SqlBackend{PostgresDialect(), [url] { return std::make_unique<PostgresConnection>(url); }};
}

std::unique_ptr<Store> OpenPostgresStore(const std::string& url) {
  return OpenSqlStore(PostgresBackend(url));
}

}  // namespace potamop::ranking
