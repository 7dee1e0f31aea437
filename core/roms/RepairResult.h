#pragma once

namespace zk {

// How a repair ended.
enum class TRepairResult {
  Done,        // every operation was carried out
  Cancelled,   // the confirmation was answered No: nothing was done
  Incomplete,  // an operation could not be carried out (a message said why)
};

}  // namespace zk
