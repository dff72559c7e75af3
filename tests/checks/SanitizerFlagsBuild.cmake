# cmake -DSOURCE=<source> -DSCRATCH=<folder> -DCC=<c compiler> -DCXX=<c++ compiler>
#       -DNINJA=<ninja> -P this
# A sanitizer given as people give one, in CMAKE_<LANG>_FLAGS and the linker
# flags, builds the program file Quarnel too: it is linked statically, which
# no sanitizer's runtime allows, so it must be built without one. Only its
# own commands are run (the rest of the build compiles as any other).
file(REMOVE_RECURSE ${SCRATCH})
set(flags -fsanitize=thread)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${SCRATCH} -G Ninja -DCMAKE_MAKE_PROGRAM=${NINJA}
                        -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX}
                        -DCMAKE_C_FLAGS=${flags} -DCMAKE_CXX_FLAGS=${flags}
                        -DCMAKE_EXE_LINKER_FLAGS=${flags} -DCMAKE_SHARED_LINKER_FLAGS=${flags}
                        -DQUARNEL_TESTS=OFF -DQUARNEL_BENCH=OFF
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "configuring with ${flags} failed:\n${out}")
endif()
foreach(output host/CMakeFiles/Quarnel.dir/Start.c.o bin/Quarnel)
  execute_process(COMMAND ${NINJA} -C ${SCRATCH} -t commands -s ${output}
                  OUTPUT_VARIABLE command RESULT_VARIABLE failed)
  if(failed OR command STREQUAL "")
    message(FATAL_ERROR "the build has no command for ${output}")
  endif()
  execute_process(COMMAND sh -c "${command}" WORKING_DIRECTORY ${SCRATCH}
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "with ${flags}, ${output} does not build:\n${command}${out}")
  endif()
endforeach()
# Still static: no loader runs before it holds the signals.
execute_process(COMMAND readelf -l ${SCRATCH}/bin/Quarnel OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed OR headers MATCHES "INTERP")
  message(FATAL_ERROR "with ${flags}, bin/Quarnel is not a static program:\n${headers}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
