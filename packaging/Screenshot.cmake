# Takes the metadata's screenshot with the program's own screenshot automation on the sample
# accounts, then writes the metadata with the picture's size. Runs at build time in a private,
# empty home so the developer's own configuration, keyring and bus are never touched.
# Inputs: PROGRAM, WORK, SCREENSHOT, TEMPLATE, OUTPUT, PROJECT_VERSION, SCREENSHOT_URL, TSAN_SUPPRESSIONS.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env
            "HOME=${WORK}/home" "XDG_CONFIG_HOME=${WORK}/home/.config" "XDG_DATA_HOME=${WORK}/home/.local/share"
            "XDG_STATE_HOME=${WORK}/home/.local/state" "XDG_CACHE_HOME=${WORK}/home/.cache"
            "TALLYWICK_CONFIG_DIR=${WORK}/config" "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"
            "QT_QPA_PLATFORM=offscreen" "TZ=UTC" "LC_ALL=C.UTF-8" "ASAN_OPTIONS=detect_leaks=0"
            "TSAN_OPTIONS=suppressions=${TSAN_SUPPRESSIONS}"
            "TALLYWICK_DEMO=1" "TALLYWICK_SNAPSHOT=${SCREENSHOT}" "TALLYWICK_SNAPSHOT_TARGET=popover"
            "TALLYWICK_SNAPSHOT_SCALE=1"
            "${PROGRAM}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    TIMEOUT 120)
if(NOT status EQUAL 0 OR NOT EXISTS "${SCREENSHOT}")
    message(FATAL_ERROR "The demo screenshot was not taken (status ${status}):\n${output}")
endif()
file(REMOVE_RECURSE "${WORK}")

# A PNG's width and height are the two big-endian 32-bit numbers at byte 16 of its header chunk.
file(READ "${SCREENSHOT}" header OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING "${header}" 0 8 width_hex)
string(SUBSTRING "${header}" 8 8 height_hex)
math(EXPR TW_SCREENSHOT_WIDTH "0x${width_hex}")
math(EXPR TW_SCREENSHOT_HEIGHT "0x${height_hex}")
set(TW_SCREENSHOT_URL "${SCREENSHOT_URL}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
