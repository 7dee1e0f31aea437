/*
 * The options dialog keeps its lines in RomsPaths and its selection in ItemIndex. FormShow drops
 * any earlier lines and reloads them from the stored "RomsPaths" setting, and the buttons then
 * add, remove, clear or replace lines. OKClick turns the lines into the main form's rom directory
 * list and writes the setting text.
 */
#include "shell/OptionsForm.h"

#include "gamedb/GamesList.h"
#include "platform/SettingsFile.h"
#include "roms/PathsList.h"
#include "shell/Desktop.h"
#include "shell/MainForm.h"
#include "shell/ShellTexts.h"
#include "util/TextCompare.h"

namespace zk {

void TformOptions::FormShow() {
  RomsPaths.clear();
  ItemIndex = -1;
  if (!form_.Settings->ValueExists(texts::kRomsPaths)) return;
  // RomsPathsElements stops at the first empty element, so "a/;;b/" shows only "a/".
  RomsPaths = RomsPathsElements(form_.Settings->ReadString(texts::kRomsPaths));
  if (!RomsPaths.empty()) ItemIndex = 0;
}

void TformOptions::AddLine(std::string dir) {
  // "/roms" becomes "/roms/", and an empty choice becomes "/".
  if (dir.empty() || dir.back() != '/') dir += '/';
  for (const std::string& line : RomsPaths)
    if (SameText(line, dir)) return;
  RomsPaths.push_back(std::move(dir));
}

void TformOptions::Button1Click() {
  std::string dir;
  if (form_.Desk().ChooseDirectory(form_.Games->MameDir, dir)) AddLine(dir);
}

void TformOptions::Button2Click() {
  if (ItemIndex < 0 || ItemIndex >= static_cast<int>(RomsPaths.size())) return;
  RomsPaths.erase(RomsPaths.begin() + ItemIndex);
  // The first line is selected after a removal, not the removed line's neighbour; -1 when no line
  // is left.
  ItemIndex = RomsPaths.empty() ? -1 : 0;
}

void TformOptions::Button3Click() {
  RomsPaths.clear();
  ItemIndex = -1;
}

void TformOptions::Button4Click() {
  const std::string& mameDir = form_.Games->MameDir;
  std::string spec;
  if (ReadRomPathSpec(mameDir, spec) == TRomPathSource::Default) {
    form_.Desk().MessageBox(texts::kMameCfgNotFound, TMsgKind::Warning, TMsgButtons::Ok);
    return;
  }
  bool dotSeen = false;
  RomsPaths = RomPathEntries(mameDir, spec, dotSeen);
  // "." is the emulator's directory, which the design makes current here.
  if (dotSeen) RomsPaths.push_back(RomDirUnder(mameDir, "."));
  ItemIndex = RomsPaths.empty() ? -1 : 0;
}

bool TformOptions::OKClick() {
  TPathsList& paths = *form_.PathsList;
  paths.ClearAll(false);
  std::string text;
  for (const std::string& line : RomsPaths) {
    paths.AddPath(line);
    // Each line is followed by ";", for example "/a/;/b/;", which RomsPathsElements reads back as
    // two lines.
    text += line + ";";
  }
  // The setting is written only when at least one path is not read-only; the loop returns at the
  // first such path.
  for (int i = 0; i < paths.Count(); ++i) {
    if (paths.GetPath(i)->ReadOnly) continue;
    form_.Settings->WriteString(texts::kRomsPaths, text);
    return true;
  }
  form_.Desk().MessageBox(texts::kSelectOnePath, TMsgKind::Warning, TMsgButtons::Ok);
  paths.ClearAll(false);
  return false;
}

}  // namespace zk
