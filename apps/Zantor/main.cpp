// Zantor: the cartoon-script player and editor (see cartoon/Startup.h for
// its three modes).
#include "cartoon/Startup.h"

int main(int argc, char** argv) { return cartoon::zantorMain(argc, argv); }
