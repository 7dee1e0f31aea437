#pragma once

#include <string>

namespace zk {

class TDesktop;

// The start-up progress window: what it shows, kept here and drawn by the
// desktop. Every change repaints it and lets pending window messages be
// processed.
class TProgressFrm {
 public:
  explicit TProgressFrm(TDesktop& desktop) : desktop_(desktop) {}

  std::string Caption = "Please wait...";
  std::string Version;
  std::string Sets;
  std::string Clones;
  std::string Roms;
  std::string Status;
  int Progress = 0;  // 0..100
  bool Visible = false;

  // Empties the three counters, then shows the window (not modal).
  void Show();
  void Close();

  // Event receivers.
  void SetProgress(int percent);
  void SetStatus(const std::string& text);
  void SetVersion(const std::string& version);
  void SetSetsCount(int count);
  void SetClonesCount(int count);
  void SetRomsCount(int count);

 private:
  void Changed();
  TDesktop& desktop_;
};

}  // namespace zk
