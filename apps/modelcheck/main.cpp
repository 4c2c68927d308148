// kelmori-modelcheck: tries a speech model folder before kelmori loads it.
// kelmori runs it as a child process with the folder as its one argument;
// it exits 0 when a decoder could be made from the model and decode, and
// otherwise ends in whatever way the speech decoder's library ends it (a
// damaged model may make that library exit or crash), which only this
// child suffers.
#include <cstdio>

#include <QString>

#include "agent/ModelCheck.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelmori-modelcheck <speech model folder>\n");
    return 64;
  }
  return agent::ModelCheck::checkerMain(QString::fromLocal8Bit(argv[1]));
}
