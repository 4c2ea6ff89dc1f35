# interlude_embed_asset(<target> <symbol> <file>)
# Links the bytes of <file> into <target> with .incbin, 16-byte aligned so that
# float data can be read in place, and a terminating zero after them. The
# symbols <symbol>_data and <symbol>_size are visible from C++ as
#   extern "C" const unsigned char <symbol>_data[]; extern "C" const int32_t <symbol>_size;
function(interlude_embed_asset target symbol file)
    get_filename_component(abs "${file}" ABSOLUTE)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.S")
    file(WRITE "${out}.in"
"    .section .rodata.${symbol},\"a\",@progbits
    .balign 16
    .globl ${symbol}_data
    .type ${symbol}_data,@object
${symbol}_data:
    .incbin \"${abs}\"
${symbol}_end:
    .byte 0
    .size ${symbol}_data, . - ${symbol}_data
    .balign 4
    .globl ${symbol}_size
    .type ${symbol}_size,@object
${symbol}_size:
    .long ${symbol}_end - ${symbol}_data
    .size ${symbol}_size, 4
    .section .note.GNU-stack,\"\",@progbits
")
    configure_file("${out}.in" "${out}" COPYONLY)
    # Source properties belong to a directory: set it where the target lives, or
    # the build would not notice a changed asset (.incbin is not in any depfile).
    set_source_files_properties("${out}" TARGET_DIRECTORY ${target}
                                PROPERTIES OBJECT_DEPENDS "${abs}")
    target_sources(${target} PRIVATE "${out}")
endfunction()
