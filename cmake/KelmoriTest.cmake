# kelmori_test(NAME <name> SOURCES <files...> LIBS <libs...> [XVFB])
# One GoogleTest executable; every test in it is registered with CTest.
# Tests run with KELMORI_SOURCE_DIR and KELMORI_PROGRAM_DIR known and on Qt's
# offscreen platform. Tests needing a real X server start their own Xvfb.
if(NOT TARGET kelmori_test_main)
  add_library(kelmori_test_main STATIC ${CMAKE_SOURCE_DIR}/tests/common/main.cpp)
  target_link_libraries(kelmori_test_main PUBLIC Qt6::Widgets GTest::gtest)
  target_compile_definitions(kelmori_test_main PRIVATE KELMORI_PROGRAM_DIR="${KELMORI_PROGRAM_DIR}")
endif()

# The AT-SPI client library for tests that drive the real program the way an
# assistive tool does (tests/common/Atspi.h): link kelmori_atspi.
if(NOT TARGET kelmori_atspi)
  pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2)
  add_library(kelmori_atspi INTERFACE)
  target_link_libraries(kelmori_atspi INTERFACE PkgConfig::ATSPI)
endif()

function(kelmori_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} kelmori_test_main GTest::gtest GTest::gmock Qt6::Test)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE
    KELMORI_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KELMORI_PROGRAM_DIR="${KELMORI_PROGRAM_DIR}"
    KELMORI_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/tests")
  add_dependencies(${T_NAME} program_data)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}"
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
