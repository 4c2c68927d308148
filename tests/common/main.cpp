// The test programs' entry: a QApplication (offscreen unless told otherwise),
// then every GoogleTest test. A test program does not run from the program
// folder, so it names the speech model checker of the build there (the
// programs it starts inherit that).
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("KELMORI_MODEL_CHECKER"))
    qputenv("KELMORI_MODEL_CHECKER", KELMORI_PROGRAM_DIR "/kelmori-modelcheck");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
