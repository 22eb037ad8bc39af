# Run at every build (cmake -P, with SOURCE_DIR set): fails when a file
# includes a header of a layer above its own. From the bottom: result/ and
# platform/ know nothing of the program; the core (app/config, words, text,
# files, net, downloads, extract) knows no window and no command line; the
# window's subsystems (app/playback, shell, downloads/windows) do not reach
# into Form1 (app/window); the command line (app/cli) knows no window.
set(window_folders "window/|shell/|playback/|downloads/windows/")
set(app_folders "config/|words/|text/|files/|net/|downloads/|extract/|${window_folders}|cli/")
set(rules
    "result|${app_folders}|platform/"
    "platform|${app_folders}"
    "app/config|${window_folders}|cli/"
    "app/words|${window_folders}|cli/"
    "app/text|${window_folders}|cli/"
    "app/files|${window_folders}|cli/"
    "app/net|${window_folders}|cli/"
    "app/extract|${window_folders}|cli/"
    "app/playback|window/|cli/"
    "app/shell|window/|cli/"
    "app/downloads/windows|window/|cli/"
    "app/cli|${window_folders}")
set(failures "")
foreach(rule IN LISTS rules)
    string(FIND "${rule}" "|" bar)
    string(SUBSTRING "${rule}" 0 ${bar} folder)
    math(EXPR after "${bar} + 1")
    string(SUBSTRING "${rule}" ${after} -1 forbidden)
    file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^#include \"(${forbidden})")
        foreach(line IN LISTS includes)
            string(APPEND failures "  ${file}: ${line}\n")
        endforeach()
    endforeach()
endforeach()
# The download engine is core; the folder of its windows, inside its own, is not.
file(GLOB engine "${SOURCE_DIR}/app/downloads/*.h" "${SOURCE_DIR}/app/downloads/*.cpp")
foreach(file IN LISTS engine)
    file(STRINGS "${file}" includes REGEX "^#include \"(${window_folders}|cli/)")
    foreach(line IN LISTS includes)
        string(APPEND failures "  ${file}: ${line}\n")
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "These includes reach a layer above their own:\n${failures}")
endif()
