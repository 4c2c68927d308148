# Every tests/<dir>/test_*.cpp becomes its own test program, linked with the
# libraries given. Files named test_*_xvfb.cpp or test_*_e2e.cpp are labelled
# so they can be run apart (ctest -L xvfb / -L e2e). HELPERS: further shared
# sources (another folder's fixture) compiled into each program. SLOW: test
# files (names without ".cpp") whose tests may take up to 15 minutes each
# (real-time sound, several program starts).
function(kelmori_test_dir)
  cmake_parse_arguments(D "" "" "LIBS;DEPENDS;HELPERS;SLOW" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/*.h)
  foreach(t IN LISTS tests)
    get_filename_component(name ${t} NAME_WE)
    get_filename_component(dir ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(labels ${dir})
    if(name MATCHES "_xvfb$")
      list(APPEND labels xvfb)
    endif()
    if(name MATCHES "_e2e$")
      list(APPEND labels e2e)
    endif()
    set(timeout 300)
    if(name IN_LIST D_SLOW)
      set(timeout 900)
    endif()
    kelmori_test(NAME ${dir}_${name} SOURCES ${t} ${helpers} ${D_HELPERS} LIBS ${D_LIBS} LABELS ${labels}
                 TIMEOUT ${timeout})
    if(D_DEPENDS)
      add_dependencies(${dir}_${name} ${D_DEPENDS})
    endif()
  endforeach()
endfunction()
