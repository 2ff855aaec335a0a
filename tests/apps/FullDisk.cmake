# Saves on a full disk: the run goes on, and the app ends with exit status 1 and a line saying so. The
# full disk is a tiny tmpfs in a mount namespace of the test's own; where none can be made, the test is
# skipped.
set(dir ${WORK}/full-disk-test)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND unshare -m sh -c "mount -t tmpfs -o size=64k tmpfs '${dir}'" RESULT_VARIABLE rc
                OUTPUT_QUIET ERROR_QUIET TIMEOUT 20)
if(NOT rc EQUAL 0)
  message("SKIPPED: no mount namespace for a full disk here")
  return()
endif()
set(fill "mount -t tmpfs -o size=64k tmpfs '${dir}' && mkdir '${dir}/d' && (head -c 100000 /dev/zero > '${dir}/fill' || true)")
execute_process(COMMAND unshare -m sh -c "${fill} && '${HEADLESS}' --bot --frames 200 --data-dir '${dir}/d'"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 1 OR NOT err MATCHES "could not be written" OR NOT out MATCHES "\"score\"")
  message(FATAL_ERROR "headless saves on a full disk (${rc}): ${out} ${err}")
endif()
execute_process(COMMAND unshare -m sh -c "${fill} && '${WINDOW}' --offscreen --size 64x96 --screenshot '${dir}/d/s.png' --frames 5"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 1 OR NOT err MATCHES "screenshot not written")
  message(FATAL_ERROR "a screenshot on a full disk (${rc}): ${out} ${err}")
endif()
file(REMOVE_RECURSE ${dir})
