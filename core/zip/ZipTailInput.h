#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "zip/ZipInput.h"

namespace zk {

// An archive whose last bytes are read with one read when it is made: they
// hold the end records and, for most archives, the whole central directory,
// so the reads there are served from memory. Any other read goes to the
// archive itself.
class TTailBufferedZipInput : public TZipInput {
 public:
  TTailBufferedZipInput(TZipInput& inner, std::size_t tailLength);
  std::uint64_t Size() const override { return inner_.Size(); }
  std::size_t ReadAt(std::uint64_t pos, void* buffer, std::size_t len) override;

 private:
  TZipInput& inner_;
  std::uint64_t start_ = 0;
  std::string tail_;  // from start_ to the end; empty when the read failed
};

}  // namespace zk
