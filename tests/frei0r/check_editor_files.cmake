# Installs the frei0r component into a staging folder, as cmake --install does, and checks
# what lands there. -DBUILD -DSTAGE -DPYTHON -DSCRIPT -DTOOL -DKDENLIVE -DSHOTCUT (install paths).
file(REMOVE_RECURSE ${STAGE})
set(ENV{DESTDIR} ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --component frei0r RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install --component frei0r failed: ${rc}")
endif()
execute_process(COMMAND ${PYTHON} ${SCRIPT} ${TOOL} ${STAGE}${KDENLIVE} ${STAGE}${SHOTCUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed editor files fail their checks")
endif()
