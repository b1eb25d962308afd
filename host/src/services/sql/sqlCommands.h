#pragma once

// "plugin:sql|*" on the channel: argument decoding for the database service
// (load {db, options?}, execute/select {db, query, values}, close {db?},
// batch {db, statements: [{query, values}]}). The service's reply text is
// passed through untouched so rows keep their column order.
//
// A batch too large for one channel message goes in parts inside one
// transaction the host holds (services/sql/heldTransaction.h has its rules):
//   begin {db}                                   -> "<id>"
//   batch {db, transaction: "<id>", statements}  -> null, runs inside it
//   commit {db, transaction: "<id>"}             -> null
//   rollback {db, transaction: "<id>"}           -> null
// Each part must arrive within 30 s of the previous one, or the host rolls
// everything back on its own (the page was reloaded or hung); closing the
// window closes the database, which drops an open transaction too. A part
// for a transaction that is gone answers k_transaction_gone, and nothing of
// it was kept. While one is open, every other command on that database waits
// for it to end (at most 120 s, then k_transaction_busy), so nothing else
// ever runs inside it.

#include "ipc/command.h"
#include "services/sql/heldTransaction.h"

namespace tarvelo::sql {

ipc::Plugin make_sql_plugin(SqlService& service, HeldLimits limits = {});

}  // namespace tarvelo::sql
