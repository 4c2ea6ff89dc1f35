# The libraries below our platform layer, as the targets SDL2::SDL2,
# OpenGL::GL, OpenGL::GLU, Threads::Threads and interlude_decoders (pictures,
# fonts, sounds), and interlude_console_libraries for the crew's console (the
# HTTP server, the client, JSON, the signatures). INTERLUDE_OTHER_SYSTEM names the system whose _<system>.cpp
# files are left out of the build.
find_package(Threads REQUIRED)

if(NOT WIN32)
    set(INTERLUDE_OTHER_SYSTEM windows)
    set(OpenGL_GL_PREFERENCE GLVND)
    find_package(OpenGL REQUIRED COMPONENTS OpenGL)
    find_package(SDL2 REQUIRED)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(DECODERS REQUIRED IMPORTED_TARGET
        libturbojpeg spng freetype2 fontconfig vorbisfile libmpg123)
    add_library(interlude_decoders INTERFACE)
    target_link_libraries(interlude_decoders INTERFACE PkgConfig::DECODERS)
    # Debian's cpp-httplib is a compiled library, built with OpenSSL, zlib
    # and Brotli: its flags must come along, or the classes would not match.
    pkg_check_modules(CONSOLE REQUIRED IMPORTED_TARGET
        libmicrohttpd libsodium nlohmann_json cpp-httplib)
    add_library(interlude_console_libraries INTERFACE)
    target_link_libraries(interlude_console_libraries INTERFACE PkgConfig::CONSOLE)
    return()
endif()

# Windows: everything linked static, so that the programs run from a folder
# holding nothing else; they import only the system's own DLLs.
set(INTERLUDE_OTHER_SYSTEM linux)
if(NOT INTERLUDE_DEPS_PREFIX)
    message(FATAL_ERROR "INTERLUDE_DEPS_PREFIX must name the folder of the Windows libraries "
                        "(scripts/build-windows.sh builds them)")
endif()
# Test programs (and whatever CMake runs of what it builds) run under Wine,
# in a Wine prefix inside the build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${PROJECT_BINARY_DIR}/wine)
# windows.h without the min and max macros, which would break std::min.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
add_link_options(-static $<$<CONFIG:Release>:-s>)

find_package(OpenGL REQUIRED)
find_package(SDL2 REQUIRED CONFIG)
if(NOT TARGET SDL2::SDL2)
    add_library(SDL2::SDL2 ALIAS SDL2::SDL2-static)
endif()

add_library(interlude_decoders INTERFACE)
target_include_directories(interlude_decoders SYSTEM INTERFACE
    ${INTERLUDE_DEPS_PREFIX}/include ${INTERLUDE_DEPS_PREFIX}/include/freetype2)
# The static libraries, each before those it uses, as scripts/windows-deps.sh
# lists them when it builds them.
set(deps_libraries ${INTERLUDE_DEPS_PREFIX}/libraries.cmake)
if(NOT EXISTS ${deps_libraries})
    message(FATAL_ERROR "${deps_libraries} is missing: scripts/windows-deps.sh writes it")
endif()
include(${deps_libraries})
foreach(library ${INTERLUDE_DEPS_LIBRARIES})
    find_library(INTERLUDE_LIB_${library} NAMES lib${library}.a REQUIRED
                 PATHS ${INTERLUDE_DEPS_PREFIX}/lib NO_DEFAULT_PATH)
    target_link_libraries(interlude_decoders INTERFACE ${INTERLUDE_LIB_${library}})
endforeach()
target_link_libraries(interlude_decoders INTERFACE shlwapi ws2_32 iphlpapi)
target_compile_definitions(interlude_decoders INTERFACE SPNG_STATIC)
# The console's static libraries come with the others above; nlohmann-json
# and cpp-httplib are headers alone there (cpp-httplib without TLS).
add_library(interlude_console_libraries INTERFACE)
target_link_libraries(interlude_console_libraries INTERFACE interlude_decoders)
target_compile_definitions(interlude_console_libraries INTERFACE SODIUM_STATIC)
