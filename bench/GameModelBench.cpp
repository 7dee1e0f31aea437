// Builds the game model of a list shaped like the emulator's through
// FindOrAddGame / AddClone / AddRom, then resolves every rom line's CRC
// through Roms and its file name through its set's RomsByName. Arguments: percent of
// the real list's size. Counters: build and resolve times, the heap the
// model holds and the process's peak resident memory.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <fstream>
#include <string>

#include "ModelShape.h"
#include "gamedb/GamesList.h"

namespace {

// A field of /proc/self/status in kB (VmRSS, VmHWM).
double StatusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string key;
  double value = 0;
  while (in >> key) {
    if (key == field + ":") {
      in >> value;
      return value;
    }
    in.ignore(1 << 16, '\n');
  }
  return 0;
}

// Bytes the allocator has handed out and not yet taken back.
double HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

void BuildAndResolve(benchmark::State& state) {
  const zkbench::ModelShape shape = zkbench::MakeModelShape(static_cast<int>(state.range(0)));
  double buildMs = 0;
  double resolveMs = 0;
  double modelMiB = 0;
  long found = 0;
  for (auto _ : state) {
    const double heapBefore = HeapInUse();
    const auto t0 = std::chrono::steady_clock::now();
    zk::TGamesList games;
    std::vector<zk::TGame*> gameOf(shape.Entries.size(), nullptr);
    for (size_t e = 0; e < shape.Entries.size(); ++e) {
      const zkbench::Entry& entry = shape.Entries[e];
      zk::TGame* game = entry.Parent < 0
                            ? games.FindOrAddGame(entry.Name, entry.Description)
                            : games.FindOrAddGame(shape.Entries[entry.Parent].Name,
                                                  shape.Entries[entry.Parent].Description);
      zk::TClone* clone = game->AddClone(entry.Name, entry.Description);
      for (const zkbench::RomLine& line : entry.Roms)
        clone->AddRom(games, zkbench::CrcText(line.Crc), shape.RomNames[line.Name]);
    }
    const auto t1 = std::chrono::steady_clock::now();
    for (const zkbench::Entry& entry : shape.Entries) {
      const zk::TGame* set = games.SetOfName(entry.Name);
      for (const zkbench::RomLine& line : entry.Roms) {
        found += games.Roms.IndexOf(zkbench::CrcText(line.Crc)) >= 0;
        found += set->RomsByName.IndexOf(shape.RomNames[line.Name]) >= 0;
      }
    }
    const auto t2 = std::chrono::steady_clock::now();
    modelMiB = (HeapInUse() - heapBefore) / (1024.0 * 1024.0);
    buildMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    resolveMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    state.counters["games"] = games.SetsCount();
    state.counters["clones"] = games.ClonesCount();
    state.counters["roms"] = games.RomsCount();
    benchmark::DoNotOptimize(found);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["lines"] = shape.Lines;
  state.counters["nodump_lines"] = shape.NoDumpLines;
  state.counters["build_ms"] = buildMs / n;
  state.counters["resolve_ms"] = resolveMs / n;
  state.counters["model_MiB"] = modelMiB;
  state.counters["peak_MiB"] = StatusKb("VmHWM") / 1024.0;
}

}  // namespace

BENCHMARK(BuildAndResolve)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
