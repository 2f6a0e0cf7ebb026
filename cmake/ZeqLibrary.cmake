# The program's own code and the framework modules, compiled once into the plug-in's
# shared-code static library "ZeqQuellor". The desktop program, the tests and the
# benchmarks all link that library.

juce_add_plugin(ZeqQuellor
    COMPANY_NAME "Zeq"
    PRODUCT_NAME "Zeq Quellor"
    VERSION "0.5.0"
    FORMATS Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    PLUGIN_MANUFACTURER_CODE Zeqq
    PLUGIN_CODE Zqlr)

file(GLOB ZEQ_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/engine/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp")
file(GLOB ZEQ_APP_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/app/*.cpp")

target_sources(ZeqQuellor PRIVATE ${ZEQ_SOURCES} ${ZEQ_APP_SOURCES})

# The logos, the help texts and the translation table, compiled in as BinaryData.
file(GLOB ZEQ_RESOURCES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/*.png"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/*.txt")
if(ZEQ_RESOURCES)
    juce_add_binary_data(ZeqResources SOURCES ${ZEQ_RESOURCES})
    set_target_properties(ZeqResources PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(ZeqQuellor PUBLIC ZeqResources)
endif()
target_include_directories(ZeqQuellor PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")

# Warnings are errors in the program's own sources only, never in the framework's.
set_source_files_properties(${ZEQ_SOURCES} ${ZEQ_APP_SOURCES} PROPERTIES
    COMPILE_OPTIONS "-Wall;-Wextra;-Werror")

target_compile_definitions(ZeqQuellor PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_ALSA=1
    JUCE_JACK=1
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    # The program's own application object (app/) replaces the wrapper's default one.
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)

target_link_libraries(ZeqQuellor
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_gui_extra
    PUBLIC
        PkgConfig::ZEQ_SYSTEM_LIBS
        juce::juce_recommended_config_flags)

# Consumers other than the framework's own wrapper (tests, benchmarks) see the module
# headers and the same definitions the library was compiled with, without compiling
# the modules again.
add_library(zeq_core INTERFACE)
target_link_libraries(zeq_core INTERFACE ZeqQuellor PkgConfig::ZEQ_SYSTEM_LIBS)
target_include_directories(zeq_core INTERFACE $<TARGET_PROPERTY:ZeqQuellor,INCLUDE_DIRECTORIES>)
target_compile_definitions(zeq_core INTERFACE $<TARGET_PROPERTY:ZeqQuellor,COMPILE_DEFINITIONS>)

if(NOT ZEQ_BUILD_APP)
    set_target_properties(ZeqQuellor_Standalone PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()
