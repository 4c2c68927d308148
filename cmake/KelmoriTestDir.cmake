# Every tests/<dir>/test_*.cpp becomes its own test program, linked with the
# libraries given. Files named test_*_xvfb.cpp or test_*_e2e.cpp are labelled
# so they can be run apart (ctest -L xvfb / -L e2e). HELPERS: further shared
# sources (another folder's fixture) compiled into each program.
function(kelmori_test_dir)
  cmake_parse_arguments(D "" "" "LIBS;DEPENDS;HELPERS" ${ARGN})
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
    kelmori_test(NAME ${dir}_${name} SOURCES ${t} ${helpers} ${D_HELPERS} LIBS ${D_LIBS} LABELS ${labels})
    if(D_DEPENDS)
      add_dependencies(${dir}_${name} ${D_DEPENDS})
    endif()
  endforeach()
endfunction()
