# Configures and builds the program with a service host that makes the panel's address
# unparseable: its window starts on the program's own splash page.
#   cmake -DSOURCE=<src> -DWORK=<dir> -P splash_start.cmake
set(HOST "painel^invalido")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -G Ninja -DQV_SERVICE_HOST=${HOST}
                        -DQV_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "configure failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target quorvane-admin RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "build failed")
endif()
message(STATUS "built ${WORK}/quorvane-admin for the service host ${HOST}")
