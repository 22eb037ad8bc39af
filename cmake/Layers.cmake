# The program's layers, from the bottom up, stated once. Each entry:
#
#   "<layer> = <folders> : <layers below it that it may include>"
#
# A folder ending in /* stands for each folder inside it. Every folder is
# included by its last name ("app/core/net" as "net/Transport.h"), and a
# file belongs to the layer of the longest of these folders that holds it.
# The include roots (IncludeRoots.cmake) and the layer check
# (CheckLayers.cmake) are both made from this list.
#
# result and platform know nothing of the program; the core has no widgets
# and knows neither the platform's components nor the window nor the command
# line; the window's subsystems do not reach into Form1 (app/window itself);
# the command line knows no window.
set(PELLUCOR_LAYERS
    "result     = result       : "
    "platform   = platform     : result"
    "core       = app/core/*   : result"
    "subsystems = app/window/* : core platform result"
    "window     = app/window   : subsystems core platform result"
    "cli        = app/cli      : core result")

# pellucor_layer(<layer> <folders-variable> <allowed-variable>)
#
# The folders of <layer>, relative to <root> (the checkout, unless
# PELLUCOR_LAYERS_ROOT names another), and the layers it may include.
function(pellucor_layer layer folders_variable allowed_variable)
    if(DEFINED PELLUCOR_LAYERS_ROOT)
        set(root ${PELLUCOR_LAYERS_ROOT})
    else()
        set(root ${PROJECT_SOURCE_DIR})
    endif()
    foreach(entry IN LISTS PELLUCOR_LAYERS)
        if(NOT entry MATCHES "^([a-z]+) *= *([^:]*[^ :]) *:(.*)$")
            message(FATAL_ERROR "A layer entry reads badly: ${entry}")
        endif()
        if(NOT CMAKE_MATCH_1 STREQUAL layer)
            continue()
        endif()
        string(REPLACE " " ";" patterns "${CMAKE_MATCH_2}")
        string(STRIP "${CMAKE_MATCH_3}" allowed)
        string(REPLACE " " ";" allowed "${allowed}")
        set(folders "")
        foreach(pattern IN LISTS patterns)
            if(pattern MATCHES "^(.*)/\\*$")
                file(GLOB inside LIST_DIRECTORIES true RELATIVE ${root} ${root}/${CMAKE_MATCH_1}/*)
                foreach(folder IN LISTS inside)
                    if(IS_DIRECTORY ${root}/${folder})
                        list(APPEND folders ${folder})
                    endif()
                endforeach()
            elseif(pattern)
                list(APPEND folders ${pattern})
            endif()
        endforeach()
        set(${folders_variable} ${folders} PARENT_SCOPE)
        set(${allowed_variable} ${allowed} PARENT_SCOPE)
        return()
    endforeach()
    message(FATAL_ERROR "No layer is called ${layer}")
endfunction()
