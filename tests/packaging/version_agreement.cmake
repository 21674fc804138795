# Every place that states tinct's version states the project's VERSION.
# -DVERSION=x.y.z -DCHANGELOG=CHANGELOG.md [-DTINCT=tinct] [-DWINDRES=windres -DDLL=tinct.dll]
# [-DVS_DRIVER=vs_driver -DVS_CORE=core -DPLUGIN=plugin [-DEMULATOR=wine wrapper]]
cmake_minimum_required(VERSION 3.22)
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" ok "${VERSION}")
if(NOT ok)
  message(FATAL_ERROR "the project's VERSION '${VERSION}' is not major.minor.patch")
endif()
set(major ${CMAKE_MATCH_1})
set(minor ${CMAKE_MATCH_2})
set(patch ${CMAKE_MATCH_3})
set(problems "")
set(checked "")

# CHANGELOG.md: the first "## x.y.z - date" heading is this version.
file(STRINGS "${CHANGELOG}" headings REGEX "^## ")
list(GET headings 0 top)
if(NOT top MATCHES "^## ([^ ]+) - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  string(APPEND problems "CHANGELOG.md's top entry '${top}' is not '## x.y.z - YYYY-MM-DD'\n")
elseif(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  string(APPEND problems "CHANGELOG.md's top entry is ${CMAKE_MATCH_1}\n")
endif()
list(APPEND checked CHANGELOG.md)

if(TINCT)
  execute_process(COMMAND ${TINCT} --version OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "tinct ${VERSION}\n")
    string(APPEND problems "tinct --version printed '${out}' (exit ${rc})\n")
  endif()
  list(APPEND checked "tinct --version")
endif()

if(VS_DRIVER)
  execute_process(COMMAND ${EMULATOR} ${VS_DRIVER} ${VS_CORE} --load ${PLUGIN} version
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  string(REPLACE "\r" "" out "${out}")
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^tinct ${major}\\.${minor}\n")
    string(APPEND problems "the VapourSynth core reports '${out}${err}' (exit ${rc}), not ${major}.${minor}\n")
  endif()
  list(APPEND checked "VapourSynth plugin version")
endif()

if(DLL)
  # windres reads the resource section of a PE file back as resource script.
  execute_process(COMMAND ${WINDRES} -i ${DLL} -O rc OUTPUT_VARIABLE rc_text RESULT_VARIABLE rc)
  set(fixed "${major}, ${minor}, ${patch}, 0")
  foreach(want "FILEVERSION ${fixed}" "PRODUCTVERSION ${fixed}" "VALUE \"FileVersion\", \"${VERSION}\""
          "VALUE \"ProductVersion\", \"${VERSION}\"" "VALUE \"OriginalFilename\", \"tinct.dll\"")
    string(FIND "${rc_text}" "${want}" at)
    if(NOT rc EQUAL 0 OR at EQUAL -1)
      string(APPEND problems "the DLL's version resource lacks '${want}':\n${rc_text}\n")
    endif()
  endforeach()
  list(APPEND checked "the DLL's VERSIONINFO")
endif()

if(problems)
  message(FATAL_ERROR "not version ${VERSION}:\n${problems}")
endif()
message(STATUS "version ${VERSION} in: ${checked}")
