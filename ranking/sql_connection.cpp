/*
 * Runs a batch of SQL calls in order on one connection, binding each call's parameters by type and
 * collecting its result rows as integers.
 */
#include "ranking/sql_connection.h"

namespace potamop::ranking {

void SqlConnection::RunTogether(std::vector<SqlCall>& calls) {
  for (SqlCall& call : calls) {
    Query q(*this, call.sql);
    for (std::size_t i = 0; i < call.parameters.size(); ++i) {
      // SQL parameters count from 1, so parameters[0] is bound as number 1.
      const int index = static_cast<int>(i) + 1;
      const SqlValue& value = call.parameters[i];
      if (const auto* number = std::get_if<std::int64_t>(&value)) {
        q->Bind(index, *number);
      } else if (const auto* text = std::get_if<std::string>(&value)) {
        q->Bind(index, *text);
      } else if (const auto* bytes = std::get_if<SqlBytes>(&value)) {
        q->BindBytes(index, bytes->bytes);
      } else {
        q->BindNull(index);
      }
    }
    // A call that is run again must not keep its earlier rows.
    call.rows.clear();
    while (q->Step()) {
      auto& row = call.rows.emplace_back();
      for (int c = 0; c < call.columns; ++c) row.push_back(q->Int(c));
    }
  }
}

}  // namespace potamop::ranking
