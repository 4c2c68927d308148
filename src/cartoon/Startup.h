#pragma once
// How Zantor starts. Its command line, taken as a whole (the arguments
// joined by blanks), picks one of three modes:
//   "/setup"        registers the cartoon script type and ends (no window,
//                   no display needed); exit code 0 when it is registered
//   "" or "%1"      the editor window with the three characters
//   anything else   the path of a script, played with the window hidden;
//                   the program ends when it has been played
namespace cartoon {

int zantorMain(int argc, char** argv);

}  // namespace cartoon
