# Installs the cli, frei0r and docs components (what ./run install installs) under a staging
# prefix, then checks every /usr/local path the README names, with the prefix swapped in: a
# path the README promises that the install does not lay is a failure, and so is a dangling link.
# -DBUILD_DIR -DSTAGE -DREADME
file(REMOVE_RECURSE "${STAGE}")
foreach(component cli frei0r docs)
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${STAGE}"
                          --component ${component}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "install of ${component} failed:\n${out}")
  endif()
endforeach()

# The lines that promise an installed file: the install table's rows, the scripts' LoadPlugin
# lines, and whatever says "after ./run install". (Other /usr/local paths, such as the folders
# frei0r hosts search, are the hosts' and not ours to lay.)
file(STRINGS "${README}" lines)
set(paths "")
foreach(line IN LISTS lines)
  if(line MATCHES "^\\| `/usr/local" OR line MATCHES "LoadPlugin" OR line MATCHES "after `./run install`")
    string(REGEX MATCHALL "/usr/local/[A-Za-z0-9_./+-]*[A-Za-z0-9_+-]/?" found "${line}")
    list(APPEND paths ${found})
  endif()
endforeach()
list(REMOVE_DUPLICATES paths)
list(LENGTH paths n)
if(n EQUAL 0)
  message(FATAL_ERROR "the README names no /usr/local path")
endif()
set(missing "")
foreach(p IN LISTS paths)
  string(REGEX REPLACE "^/usr/local" "${STAGE}" staged "${p}")
  # A folder the README names ("an autoload folder: /usr/local/lib/avisynth") must exist too.
  if(NOT EXISTS "${staged}")
    string(APPEND missing "  ${p}\n")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "the README names paths the install does not lay:\n${missing}")
endif()
message(STATUS "${n} README paths present under the staging prefix")
