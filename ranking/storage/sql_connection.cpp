/*
 * Binds typed values to a statement and runs a list of calls one at a time, reading each call's
 * rows to the end before the next starts.
 */
#include "ranking/storage/sql_connection.h"

namespace potamop::ranking {

void BindValues(SqlStatement& statement, const std::vector<SqlValue>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    // values[0] goes to ?1.
    const int index = static_cast<int>(i) + 1;
    const SqlValue& value = values[i];
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
      statement.Bind(index, *number);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      statement.Bind(index, *text);
    } else if (const auto* bytes = std::get_if<SqlBytes>(&value)) {
      statement.BindBytes(index, bytes->bytes);
    } else {
      statement.BindNull(index);
    }
  }
}

void SqlConnection::RunTogether(std::vector<SqlCall>& calls) {
  for (SqlCall& call : calls) {
    // Leaving the loop body resets the statement, so a later call with the same SQL can bind and
    // run it again.
    Query q(*this, call.sql);
    BindValues(*q.operator->(), call.parameters);
    call.rows.clear();
    while (q->Step()) {
      auto& row = call.rows.emplace_back();
      for (int c = 0; c < call.columns; ++c) row.push_back(q->Int(c));
    }
  }
}

}  // namespace potamop::ranking
