# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when the program records one of LIBRARIES (comma-separated name
# starts, "libgstreamer,libmecab") as a library to load at its start
# (readelf's list of needed libraries), or when MODULE does not (then the list
# was not read right): what only a module needs, the program's start never
# pays for.
string(REPLACE "," ";" libraries "${LIBRARIES}")
foreach(file ${PROGRAM} ${MODULE})
  execute_process(COMMAND readelf -d ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf -d ${file} failed")
  endif()
  foreach(library ${libraries})
    if(file STREQUAL PROGRAM AND dynamic MATCHES "NEEDED[^\n]*${library}")
      message(FATAL_ERROR "${PROGRAM} needs ${library} at its start")
    endif()
    if(file STREQUAL MODULE AND NOT dynamic MATCHES "NEEDED[^\n]*${library}")
      message(FATAL_ERROR "${MODULE} does not name ${library} among its libraries")
    endif()
  endforeach()
endforeach()
