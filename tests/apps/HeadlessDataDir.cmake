# A bot run with no folder named leaves the player's data folder alone and removes its temporary one; a
# folder named by --data-dir or HOLLOWMERE_DATA_DIR is the one used.
set(dir ${WORK}/headless-data-dir-test)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir}/home ${dir}/tmp)
set(clean --unset=HOLLOWMERE_DATA_DIR --unset=XDG_DATA_HOME HOME=${dir}/home TMPDIR=${dir}/tmp)

execute_process(COMMAND ${CMAKE_COMMAND} -E env ${clean} ${BIN} --bot --frames 200 --seed 3
                OUTPUT_VARIABLE out RESULT_VARIABLE rc)
file(GLOB_RECURSE home_files ${dir}/home/*)
file(GLOB left ${dir}/tmp/*)
if(NOT rc EQUAL 0 OR home_files OR left)
  message(FATAL_ERROR "bot run (${rc}) wrote to the player's folder [${home_files}] or left [${left}]: ${out}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env ${clean} ${BIN} --bot --frames 200 --seed 3 --data-dir ${dir}/flag
                RESULT_VARIABLE rc)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${clean} HOLLOWMERE_DATA_DIR=${dir}/own ${BIN} --frames 10
                RESULT_VARIABLE rc2)
if(NOT rc EQUAL 0 OR NOT rc2 EQUAL 0 OR NOT EXISTS ${dir}/flag/hollowmere.lock OR NOT EXISTS ${dir}/own/hollowmere.lock)
  message(FATAL_ERROR "a named data folder was not used (${rc}, ${rc2})")
endif()
# Every file of the run is inside its folder: none beside it (the shop file once was).
file(GLOB beside ${dir}/flag?* ${dir}/own?*)
if(beside OR NOT EXISTS ${dir}/flag/shop.dat)
  message(FATAL_ERROR "files beside the data folder [${beside}], or no shop inside it")
endif()

# A replay that cannot be read is one line naming it and why, exit status 1, never a wait or a crash.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${clean} ${BIN} --replay /dev/zero
                ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 20)
if(NOT rc EQUAL 1 OR NOT err MATCHES "/dev/zero: a device")
  message(FATAL_ERROR "--replay /dev/zero (${rc}): ${err}")
endif()
