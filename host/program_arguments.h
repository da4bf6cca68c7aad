#pragma once

#include <string>
#include <vector>

namespace host {

// The command-line arguments after the program path, as given, without the options Qt reads for itself:
// those of QGuiApplication and QApplication ("-platform offscreen", "-reverse", "-style=fusion",
// "-stylesheet file.qss") and of its X11 platform ("-display :1", "-geometry 800x600"), with one dash or
// two, and the value that follows one that takes a value. Qt acts on them as the window comes up; the
// start reads its address from the rest.
std::vector<std::string> programArguments(int argc, const char* const* argv);

}  // namespace host
