#pragma once

// "plugin:sql|*" on the channel: argument decoding for the database service
// (load {db, options?}, execute/select {db, query, values}, close {db?},
// batch {db, statements: [{query, values}]}). The service's reply text is
// passed through untouched so rows keep their column order.

#include "ipc/command.h"

namespace tarvelo::sql {
class SqlService;
}

namespace tarvelo::ipc {

Plugin make_sql_plugin(sql::SqlService& service);

}  // namespace tarvelo::ipc
