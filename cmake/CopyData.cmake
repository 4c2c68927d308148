# Copies the shipped data files into the program folder. Files the running
# program changes (the settings file) are copied only when the source is newer,
# so a developer's settings survive a rebuild unless the shipped file changed.
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*)
foreach(f IN LISTS files)
  get_filename_component(dir ${DST}/${f} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  if(NOT EXISTS ${DST}/${f} OR ${SRC}/${f} IS_NEWER_THAN ${DST}/${f})
    file(COPY ${SRC}/${f} DESTINATION ${dir})
  endif()
endforeach()
