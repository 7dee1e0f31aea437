#pragma once

#include <QIcon>
#include <vector>

namespace zk {

// The tool-bar and menu pictures of the commands.
enum class TToolPicture { Clear, Report, Merge, Refresh, Repair, Play };

// The pictures drawn for this program (SVG in the program's resources).
namespace pictures {

// The six node pictures: 0 nothing available, 1 partly, 2 complete; 3 to 5
// the same with a rom without dump involved.
std::vector<QIcon> NodePictures();
// A command's picture, with its hot form for a hovered button.
QIcon Tool(TToolPicture picture);
// The application's icon, also the 32 by 32 picture of the small windows.
QIcon Application();

}  // namespace pictures
}  // namespace zk
