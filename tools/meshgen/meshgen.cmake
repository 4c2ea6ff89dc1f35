# The mesh generator is built and run by every build (the show, the tests and
# the fuzz build alike), so it is included from src/assets rather than found
# with the other tools. Its output, the block of the 52 meshes, is linked into
# interlude_assets with .incbin. To remake the block by hand:
#   build/tools/meshgen/meshgen build/assets/meshes.bin
file(GLOB meshgen_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(meshgen ${meshgen_sources})
target_include_directories(meshgen PRIVATE ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_LIST_DIR})
set_target_properties(meshgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools/meshgen)

set(mesh_block ${CMAKE_BINARY_DIR}/assets/meshes.bin)
add_custom_command(
    OUTPUT ${mesh_block}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/assets
    COMMAND meshgen ${mesh_block}
    DEPENDS meshgen
    COMMENT "Generating the meshes M1 to M52"
    VERBATIM)
add_custom_target(interlude_mesh_block DEPENDS ${mesh_block})
add_dependencies(interlude_assets interlude_mesh_block)
interlude_embed_asset(interlude_assets interlude_meshes ${mesh_block})
