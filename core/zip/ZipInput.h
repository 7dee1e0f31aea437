#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zk {

// Random read access to the bytes of an archive.
class TZipInput {
 public:
  virtual ~TZipInput() = default;
  virtual std::uint64_t Size() const = 0;
  // Copies up to len bytes from pos into buffer; returns how many were copied
  // (fewer at the end of the data or on a read error).
  virtual std::size_t ReadAt(std::uint64_t pos, void* buffer, std::size_t len) = 0;
};

// An archive file, open for reading until destroyed.
class TFileZipInput : public TZipInput {
 public:
  TFileZipInput() = default;
  ~TFileZipInput() override;
  TFileZipInput(const TFileZipInput&) = delete;
  TFileZipInput& operator=(const TFileZipInput&) = delete;
  enum class TOpenResult { Opened, Missing, Failed };
  // Missing when no regular file has that name (a directory, a device or a
  // pipe is no archive); Failed when it cannot be opened for reading.
  TOpenResult Open(const std::string& path);
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t pos, void* buffer, std::size_t len) override;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Archive bytes held in memory (tests and the fuzzer).
class TMemoryZipInput : public TZipInput {
 public:
  explicit TMemoryZipInput(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t pos, void* buffer, std::size_t len) override;

 private:
  std::string_view bytes_;
};

}  // namespace zk
