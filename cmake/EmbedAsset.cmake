# interlude_embed_asset(<target> <symbol> <file>)
# Links the bytes of <file> into <target> with .incbin, 16-byte aligned so that
# float data can be read in place, and a terminating zero after them. The
# symbols <symbol>_data and <symbol>_size are visible from C++ as
#   extern "C" const unsigned char <symbol>_data[]; extern "C" const int32_t <symbol>_size;
function(interlude_embed_asset target symbol file)
    get_filename_component(abs "${file}" ABSOLUTE)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.S")
    # ELF wants symbol types, sizes and a note that the stack is not
    # executable; PE/COFF has none of them and names its read-only section .rdata.
    if(WIN32)
        set(section ".section .rdata,\"dr\"")
        set(data_type "")
        set(data_size "")
        set(size_type "")
        set(size_size "")
        set(stack_note "")
    else()
        set(section ".section .rodata.${symbol},\"a\",@progbits")
        set(data_type "    .type ${symbol}_data,@object\n")
        set(data_size "    .size ${symbol}_data, . - ${symbol}_data\n")
        set(size_type "    .type ${symbol}_size,@object\n")
        set(size_size "    .size ${symbol}_size, 4\n")
        set(stack_note "    .section .note.GNU-stack,\"\",@progbits\n")
    endif()
    file(WRITE "${out}.in"
"    ${section}
    .balign 16
    .globl ${symbol}_data
${data_type}${symbol}_data:
    .incbin \"${abs}\"
${symbol}_end:
    .byte 0
${data_size}    .balign 4
    .globl ${symbol}_size
${size_type}${symbol}_size:
    .long ${symbol}_end - ${symbol}_data
${size_size}${stack_note}")
    configure_file("${out}.in" "${out}" COPYONLY)
    # Source properties belong to a directory: set it where the target lives, or
    # the build would not notice a changed asset (.incbin is not in any depfile).
    set_source_files_properties("${out}" TARGET_DIRECTORY ${target}
                                PROPERTIES OBJECT_DEPENDS "${abs}")
    target_sources(${target} PRIVATE "${out}")
endfunction()
