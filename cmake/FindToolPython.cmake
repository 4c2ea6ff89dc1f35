# interlude_find_python(<variable> MODULES <modules...>)
# Sets <variable> to a Python 3 interpreter that can import every module
# given. Debian's python3-* packages install for the system's python3, which
# need not be the first python3 on PATH (pyenv and virtual environments come
# first there), so every python3 on PATH is tried in order, after the one
# CMake's FindPython3 prefers.
function(interlude_find_python variable)
    cmake_parse_arguments(ARG "" "" "MODULES" ${ARGN})
    if(${variable})
        return()
    endif()
    find_package(Python3 COMPONENTS Interpreter)
    set(candidates ${Python3_EXECUTABLE})
    string(REPLACE ":" ";" path_dirs "$ENV{PATH}")
    foreach(dir ${path_dirs})
        if(EXISTS ${dir}/python3)
            list(APPEND candidates ${dir}/python3)
        endif()
    endforeach()
    list(JOIN ARG_MODULES ", " imports)
    foreach(candidate ${candidates})
        execute_process(COMMAND ${candidate} -c "import ${imports}"
                        RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
        if(NOT failed)
            set(${variable} ${candidate} CACHE FILEPATH "Python 3 with ${imports}")
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "No python3 on PATH can import ${imports} "
                        "(scripts/install-deps.sh test installs them)")
endfunction()
