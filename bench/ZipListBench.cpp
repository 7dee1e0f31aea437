// Lists 5,000 archives of 10 members each, once with TZipMaster (the
// program's own central-directory reader) and once with libzip (zip_open and
// zip_stat_index on every member). The archives are generated once into
// build/bench-data/ and reused.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "zip/ZipMaster.h"

namespace {

namespace fs = std::filesystem;
constexpr int kArchives = 5000;
constexpr int kMembers = 10;

// Writes the archives when the directory does not hold them all yet.
const std::vector<std::string>& Archives() {
  static std::vector<std::string> paths = [] {
    // The path is relative, so the data lands under the current working directory.
    const fs::path dir = fs::path("build") / "bench-data" / "zips-5000x10";
    fs::create_directories(dir);
    std::vector<std::string> out;
    std::uint64_t state = 12345;
    // A 64-bit linear congruential step with a fixed seed, so the generated sizes and bytes follow
    // a fixed sequence.
    auto next = [&] { return state = state * 6364136223846793005ULL + 1442695040888963407ULL; };
    for (int a = 0; a < kArchives; ++a) {
      const fs::path path = dir / ("set" + std::to_string(a) + ".zip");
      out.push_back(path.string());
      // An archive that already exists is kept and still listed, and it consumes no random draws.
      if (fs::exists(path)) continue;
      int error = 0;
      zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
      std::vector<std::string> data(kMembers);
      for (int m = 0; m < kMembers; ++m) {
        // Member sizes range from 512 to 4607 bytes. Each byte is the top byte of the next state.
        data[m].resize(512 + next() % 4096);
        for (char& c : data[m]) c = static_cast<char>(next() >> 56);
        // With freep 0, libzip reads from data[m] without taking it over. The vector must outlive
        // zip_close, which writes the archive.
        zip_source_t* source = zip_source_buffer(za, data[m].data(), data[m].size(), 0);
        zip_file_add(za, ("set" + std::to_string(a) + ".u" + std::to_string(m)).c_str(), source, 0);
      }
      zip_close(za);
    }
    return out;
  }();
  return paths;
}

void ListWithZipMaster(benchmark::State& state) {
  const auto& paths = Archives();
  zk::TZipMaster zip;
  std::uint64_t members = 0;
  for (auto _ : state) {
    for (const std::string& path : paths) {
      zip.SetZipFileName(path);
      // The count builds up over every iteration and is divided back into a per-pass figure
      // afterwards.
      for (int i = 0; i < zip.EntryCount(); ++i) members += zip.Entries()[i].Crc32 != 0;
    }
  }
  // An iteration-invariant rate multiplies the value by the iterations and divides by the elapsed
  // time, giving archives listed per second.
  state.counters["archives_per_s"] = benchmark::Counter(
      static_cast<double>(paths.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["members"] = static_cast<double>(members / state.iterations());
}

void ListWithLibzip(benchmark::State& state) {
  const auto& paths = Archives();
  std::uint64_t members = 0;
  for (auto _ : state) {
    for (const std::string& path : paths) {
      int error = 0;
      zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &error);
      // An archive that fails to open is skipped, and its members are not counted.
      if (!za) continue;
      const zip_int64_t n = zip_get_num_entries(za, 0);
      for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) == 0) members += st.crc != 0;
      }
      // Closes the handle without writing anything back to the file.
      zip_discard(za);
    }
  }
  state.counters["archives_per_s"] = benchmark::Counter(
      static_cast<double>(paths.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["members"] = static_cast<double>(members / state.iterations());
}

}  // namespace

BENCHMARK(ListWithZipMaster)->Unit(benchmark::kMillisecond);
BENCHMARK(ListWithLibzip)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
