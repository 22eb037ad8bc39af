# Runs cmake/CheckLayers.cmake on the fixture tree beside this file and
# checks what it says: each forbidden include named, in every spelling, and
# nothing that is allowed. (cmake -P, with CHECK and FIXTURE set.)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -P ${CHECK}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0)
    message(FATAL_ERROR "the check passed a tree with forbidden includes:\n${output}")
endif()
foreach(expected IN ITEMS
        "Reaches.cpp: #include \"platform/MediaPlayer.h\""
        "Reaches.cpp: #include <window/Form1.h>"
        "Reaches.cpp: #include  \"shell/Form1Ui.h\""
        "Reaches.cpp:   #  include \"cli/CliOptions.h\""
        "Climbs.cpp: #include \"window/Form1.h\"")
    string(FIND "${output}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the check did not name: ${expected}\nIt said:\n${output}")
    endif()
endforeach()
foreach(allowed IN ITEMS "net/Transport.h" "Fine.cpp")
    string(FIND "${output}" "${allowed}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "the check refused an allowed include (${allowed}):\n${output}")
    endif()
endforeach()
