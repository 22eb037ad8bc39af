include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

# pellucor_include_root(<variable> <name> <folder>...)
#
# Makes ${PROJECT_BINARY_DIR}/include/<name>, a folder holding a link to each
# <folder> of the checkout under its last name ("app/core/net" as "net"), and
# sets <variable> to it. Includes name their folder ("net/Transport.h"); a
# target whose include path is this root lets its users see these folders
# and no other folder of the checkout, so an include that reaches a layer the
# target does not link fails to compile.
function(pellucor_include_root variable name)
    set(root ${PROJECT_BINARY_DIR}/include/${name})
    file(MAKE_DIRECTORY ${root})
    # The links of folders since moved or dropped go; a link is removed, never followed.
    file(GLOB old LIST_DIRECTORIES true ${root}/*)
    foreach(entry IN LISTS old)
        if(IS_SYMLINK ${entry})
            file(REMOVE ${entry})
        endif()
    endforeach()
    foreach(folder IN LISTS ARGN)
        get_filename_component(link ${folder} NAME)
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${link} SYMBOLIC)
    endforeach()
    set(${variable} ${root} PARENT_SCOPE)
endfunction()

# pellucor_layer_root(<variable> <layer>...)
#
# The include root of the folders of these layers (cmake/Layers.cmake), named
# after the first.
function(pellucor_layer_root variable first)
    set(folders "")
    foreach(layer IN ITEMS ${first} ${ARGN})
        pellucor_layer(${layer} layer_folders allowed)
        list(APPEND folders ${layer_folders})
    endforeach()
    pellucor_include_root(root ${first} ${folders})
    set(${variable} ${root} PARENT_SCOPE)
endfunction()
