#pragma once

#include <stdexcept>
#include <string>

namespace zk {

// Root of the errors that end a command. The text is what the user is shown.
class EZkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An index outside 0..Count-1 of a string list. Readers that walk a list of
// lines past its end end up here; the caller shows the text.
class EListIndexError : public EZkError {
 public:
  explicit EListIndexError(int index)
      : EZkError("List index out of bounds (" + std::to_string(index) + ")") {}
};

// An operation the list's kind does not allow (inserting by position or
// renaming a key in a sorted list).
class EListOperationError : public EZkError {
 public:
  EListOperationError() : EZkError("Operation not allowed on sorted list") {}
};

}  // namespace zk
