#pragma once

#include <fstream>
#include <string>

namespace zkbench {

// The process's peak resident memory (VmHWM) in MiB.
inline double PeakMiB() {
  std::ifstream in("/proc/self/status");
  for (std::string key; in >> key;) {
    if (key == "VmHWM:") {
      double kb = 0;
      in >> kb;
      return kb / 1024;
    }
    in.ignore(1 << 16, '\n');
  }
  return 0;
}

}  // namespace zkbench
