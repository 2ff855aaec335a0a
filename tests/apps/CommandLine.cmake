# The apps' command lines from outside: what cannot be used is refused before anything runs or is
# written, with the exit status their help gives.
set(dir ${WORK}/command-line-test)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir}/tmp)
file(WRITE ${dir}/file "x")
set(clean --unset=HOLLOWMERE_DATA_DIR --unset=XDG_DATA_HOME HOME=${dir}/home TMPDIR=${dir}/tmp)

function(expect rc want what)
  if(NOT rc STREQUAL want)
    message(FATAL_ERROR "${what}: exit status ${rc}, not ${want}")
  endif()
endfunction()

execute_process(COMMAND ${SHOP} --help OUTPUT_VARIABLE out RESULT_VARIABLE rc TIMEOUT 20)
expect("${rc}" 0 "hollowmere-shop --help")
if(NOT out MATCHES "hollowmere-shop decode")
  message(FATAL_ERROR "hollowmere-shop --help printed no usage: ${out}")
endif()

# A data folder that is a file: refused at once, and nothing is written beside it.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${clean} ${HEADLESS} --bot --frames 100 --data-dir ${dir}/file
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
expect("${rc}" 1 "--data-dir naming a file")
file(GLOB beside ${dir}/*)
list(LENGTH beside n)
if(NOT out STREQUAL "" OR NOT err MATCHES "is not a folder" OR NOT n EQUAL 2)
  message(FATAL_ERROR "--data-dir naming a file ran or wrote [${beside}]: ${out} ${err}")
endif()

# A recording that cannot be written is told before the run: no run line.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${clean} ${HEADLESS} --bot --frames 100 --record ${dir}/no/r.replay
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
expect("${rc}" 1 "--record into a missing folder")
if(NOT out STREQUAL "" OR NOT err MATCHES "no folder")
  message(FATAL_ERROR "--record into a missing folder ran first: ${out} ${err}")
endif()

execute_process(COMMAND ${HEADLESS} --replay ${dir}/r.replay --mode hardcore ERROR_VARIABLE err RESULT_VARIABLE rc
                TIMEOUT 20)
expect("${rc}" 2 "--replay with --mode")

# The window's own refusals come before it opens: an empty --screenshot would never end.
execute_process(COMMAND ${WINDOW} --offscreen --screenshot "" ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 20)
expect("${rc}" 2 "--screenshot \"\"")
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${clean} ${WINDOW} --offscreen --screenshot ${dir}/no/s.png
                ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
expect("${rc}" 1 "--screenshot into a missing folder")
execute_process(COMMAND ${WINDOW} --scores-server http://127.0.0.1:1 --player-name aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
                ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 20)
expect("${rc}" 2 "a 40-character --player-name")

# A session's lines say how each run ended, and when it last scored.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${clean} ${HEADLESS} --bot --session --runs 2 --seed 5
                OUTPUT_VARIABLE out RESULT_VARIABLE rc TIMEOUT 120)
expect("${rc}" 0 "a session")
if(out MATCHES "\"ended\":\"over\"" OR out MATCHES "\"lastPointFrame\":0," OR NOT out MATCHES "\"verified\":true")
  message(FATAL_ERROR "a session's lines: ${out}")
endif()
file(REMOVE_RECURSE ${dir})
