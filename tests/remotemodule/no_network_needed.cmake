# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when the program records Qt Network, HTTP Server, WebSockets or
# libqrencode as libraries to load at its start (readelf's list of needed
# libraries), or when the remote module does not (then the list was not read
# right): a run that never turns the remote control on pays nothing for it.
foreach(file ${PROGRAM} ${MODULE})
  execute_process(COMMAND readelf -d ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf -d ${file} failed")
  endif()
  foreach(library libQt6HttpServer libQt6WebSockets libQt6Network libqrencode)
    if(file STREQUAL PROGRAM AND dynamic MATCHES "NEEDED[^\n]*${library}")
      message(FATAL_ERROR "${PROGRAM} needs ${library} at its start")
    endif()
    if(file STREQUAL MODULE AND NOT dynamic MATCHES "NEEDED[^\n]*${library}")
      message(FATAL_ERROR "${MODULE} does not name ${library} among its libraries")
    endif()
  endforeach()
endforeach()
