// Zantor: the cartoon-script player and editor (see cartoon/Startup.h for
// its three modes).
#include "cartoon/Startup.h"
#include "controls/Accessibility.h"

int main(int argc, char** argv) {
  controls::installAccessibility();
  return cartoon::zantorMain(argc, argv);
}
