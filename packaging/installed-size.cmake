# Run by CPack once the .deb is built (CPACK_POST_BUILD_SCRIPTS). CPack counts
# a symbolic link as the file it points to, so the links to the programs in
# /usr/bin made Installed-Size twice what the package installs. This counts it
# again as dpkg-gencontrol does (each file's size rounded up to whole KiB, a
# link or a folder 1 KiB) and repacks the package with that figure.
find_program(DPKG_DEB dpkg-deb REQUIRED)

function(installed_size_kib root out)
    file(GLOB_RECURSE entries LIST_DIRECTORIES true "${root}/*")
    set(kib 0)
    foreach(entry IN LISTS entries)
        if(entry MATCHES "^${root}/DEBIAN(/|$)")
            continue()
        endif()
        if(IS_SYMLINK "${entry}" OR IS_DIRECTORY "${entry}")
            math(EXPR kib "${kib} + 1")
        else()
            file(SIZE "${entry}" bytes)
            math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
        endif()
    endforeach()
    set(${out} ${kib} PARENT_SCOPE)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    set(work "${package}.contents")
    file(REMOVE_RECURSE "${work}")
    execute_process(COMMAND ${DPKG_DEB} --raw-extract "${package}" "${work}" COMMAND_ERROR_IS_FATAL ANY)
    installed_size_kib("${work}" kib)
    file(READ "${work}/DEBIAN/control" control)
    string(REGEX REPLACE "Installed-Size: [0-9]+" "Installed-Size: ${kib}" control "${control}")
    file(WRITE "${work}/DEBIAN/control" "${control}")
    execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zgzip --build "${work}" "${package}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${work}")
    message(STATUS "Installed-Size of ${package}: ${kib} KiB")
endforeach()
