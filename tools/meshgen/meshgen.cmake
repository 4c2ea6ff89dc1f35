# The mesh generator is built and run by every build (the show, the tests and
# the fuzz build alike), so it is included from src/assets rather than found
# with the other tools. Its output, the block of the 52 meshes, is linked into
# interlude_assets with .incbin. To remake the block by hand:
#   build/tools/meshgen/meshgen build/assets/meshes.bin
set(mesh_block ${CMAKE_BINARY_DIR}/assets/meshes.bin)
if(CMAKE_CROSSCOMPILING)
    # Built and run for the machine that builds (tools/meshgen/host).
    include(ExternalProject)
    ExternalProject_Add(meshgen_host
        SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/host
        BINARY_DIR ${CMAKE_BINARY_DIR}/tools/meshgen_host
        CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON
        BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/tools/meshgen_host/meshgen)
    set(meshgen_command ${CMAKE_BINARY_DIR}/tools/meshgen_host/meshgen)
    # The program itself too: the block is made again when it changes.
    set(meshgen_target meshgen_host ${meshgen_command})
else()
    file(GLOB meshgen_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
    add_executable(meshgen ${meshgen_sources})
    target_include_directories(meshgen PRIVATE ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_LIST_DIR})
    set_target_properties(meshgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools/meshgen)
    set(meshgen_command meshgen)
    set(meshgen_target meshgen)
endif()
add_custom_command(
    OUTPUT ${mesh_block}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/assets
    COMMAND ${meshgen_command} ${mesh_block}
    DEPENDS ${meshgen_target}
    COMMENT "Generating the meshes M1 to M52"
    VERBATIM)
add_custom_target(interlude_mesh_block DEPENDS ${mesh_block})
add_dependencies(interlude_assets interlude_mesh_block)
interlude_embed_asset(interlude_assets interlude_meshes ${mesh_block})
