# Run at every build (cmake -P, with SOURCE_DIR set): fails when a file
# includes a header of a layer above its own. From the bottom: result/ and
# platform/ know nothing of the program; the core (app/config, words, text,
# files, net, pictures, downloads, extract) knows no window, no command line
# and none of the platform's components; the window's subsystems
# (app/playback, shell, downloadwindows) do not reach into Form1 (app/window);
# the command line (app/cli) knows no window.
#
# The include roots (cmake/IncludeRoots.cmake) make the compiler refuse most
# of these; this check names every such include at once, in any spelling:
# "#include", "# include", quotes or angle brackets.
set(window_folders "window/|shell/|playback/|downloadwindows/")
set(core_folders "config/|words/|text/|files/|net/|pictures/|downloads/|extract/")
set(app_folders "${core_folders}|${window_folders}|cli/")
set(core_forbidden "${window_folders}|cli/|platform/")
set(rules
    "result|${app_folders}|platform/"
    "platform|${app_folders}"
    "app/config|${core_forbidden}"
    "app/words|${core_forbidden}"
    "app/text|${core_forbidden}"
    "app/files|${core_forbidden}"
    "app/net|${core_forbidden}"
    "app/pictures|${core_forbidden}"
    "app/downloads|${core_forbidden}"
    "app/extract|${core_forbidden}"
    "app/playback|window/|cli/"
    "app/shell|window/|cli/"
    "app/downloadwindows|window/|cli/"
    "app/cli|${window_folders}")
set(failures "")
foreach(rule IN LISTS rules)
    string(FIND "${rule}" "|" bar)
    string(SUBSTRING "${rule}" 0 ${bar} folder)
    math(EXPR after "${bar} + 1")
    string(SUBSTRING "${rule}" ${after} -1 forbidden)
    file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${forbidden})")
        foreach(line IN LISTS includes)
            string(APPEND failures "  ${file}: ${line}\n")
        endforeach()
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "These includes reach a layer above their own:\n${failures}")
endif()
