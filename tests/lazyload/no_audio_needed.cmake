# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when the program records GStreamer, GObject or MeCab as libraries to
# load at its start (readelf's list of needed libraries).
execute_process(COMMAND readelf -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf -d ${PROGRAM} failed")
endif()
foreach(library libgstreamer libgobject libmecab)
  if(dynamic MATCHES "NEEDED[^\n]*${library}")
    message(FATAL_ERROR "${PROGRAM} needs ${library} at its start")
  endif()
endforeach()
if(NOT dynamic MATCHES "NEEDED[^\n]*libQt6Core")
  message(FATAL_ERROR "no needed libraries read from ${PROGRAM}")
endif()
