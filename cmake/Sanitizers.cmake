# One sanitizer for the whole build, framework included, so that every frame of a
# report is instrumented. Each sanitizer gets its own build folder.
if(ZEQ_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(ZEQ_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT ZEQ_SANITIZER STREQUAL "")
    message(FATAL_ERROR "ZEQ_SANITIZER must be empty, address or thread")
endif()
