/*
 * Holds what the start-up progress window shows and hands each change to the desktop. The start
 * sequence binds the game database's events to the setters, so each event repaints at once.
 */
#include "shell/ProgressFrm.h"

#include <algorithm>

#include "shell/Desktop.h"

namespace zk {

void TProgressFrm::Changed() {
  desktop_.ProgressWindowChanged(*this);
  desktop_.ProcessMessages();
}

void TProgressFrm::Show() {
  // Version, Status and Progress are kept, so a version set before Show stays visible.
  Sets.clear();
  Clones.clear();
  Roms.clear();
  Visible = true;
  Changed();
}

void TProgressFrm::Close() {
  Visible = false;
  Changed();
}

void TProgressFrm::SetProgress(int percent) {
  Progress = std::clamp(percent, 0, 100);
  Changed();
}

void TProgressFrm::SetStatus(const std::string& text) {
  Status = text;
  Changed();
}

void TProgressFrm::SetVersion(const std::string& version) {
  Version = version;
  Changed();
}

void TProgressFrm::SetSetsCount(int count) {
  Sets = std::to_string(count);
  Changed();
}

void TProgressFrm::SetClonesCount(int count) {
  Clones = std::to_string(count);
  Changed();
}

void TProgressFrm::SetRomsCount(int count) {
  Roms = std::to_string(count);
  Changed();
}

}  // namespace zk
