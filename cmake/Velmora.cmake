# Shared helpers of the build.

# Adds every direct subfolder of DIR that has a CMakeLists.txt, in name order.
function(velmora_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# velmora_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#                  [TIMEOUT <seconds>] [WRAPPER <command...>] [ARGS <args...>] [ENV <K=V...>])
# A QtTest executable under CTest. Every test has a time limit (default 60 s).
# WRAPPER runs the test through a harness (a private keyring, a network namespace).
function(velmora_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;WRAPPER;ARGS;ENV" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_WRAPPER} $<TARGET_FILE:${T_NAME}> ${T_ARGS})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}"
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}")
  if("ui" IN_LIST T_LABELS)
    # Full stacks for the leak checker of the sanitizer build: its suppressions of Qt's own image
    # leaks (tests/sanitizer/lsan.supp) name functions deeper than the first frame.
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT_MODIFICATION
                         "ASAN_OPTIONS=string_append::fast_unwind_on_malloc=0")
  endif()
endfunction()

# velmora_add_fuzzer(NAME <name> SOURCES <files...> [LIBS <targets...>] CORPUS <dir> [SECONDS <n>])
# A libFuzzer target; its CTest entry fuzzes for a bounded time from the seed corpus. Undefined
# behaviour ends the run like a crash (without -fno-sanitize-recover UBSan prints and goes on).
set(VELMORA_FUZZ_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all)
function(velmora_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer ${VELMORA_FUZZ_SANITIZE})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer ${VELMORA_FUZZ_SANITIZE})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  add_dependencies(velmora_fuzzers ${F_NAME})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}-corpus)
  add_test(NAME ${F_NAME}
           COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                   sh -c "mkdir -p '${work}' && exec \"$0\" -max_total_time=${F_SECONDS} -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 '${work}' '${F_CORPUS}'"
                   $<TARGET_FILE:${F_NAME}>)
  set_tests_properties(${F_NAME} PROPERTIES TIMEOUT 120 LABELS fuzz)
endfunction()

# velmora_qml_types(<target> URI <uri> [TEST] [DEPENDENCIES <uris...>] [QML_FILES <files...>])
# Makes the library <target> a QML module: its QML_ELEMENT / QML_NAMED_ELEMENT / QML_SINGLETON
# classes become QML types (files under build/qml/<uri as a path>, resources under qrc:/qt/qml).
# Base classes and pointer types of such classes must be written with their full C++ names, or the
# layout checker (qmllint) cannot follow them. A product module (without TEST) is collected: the
# layouts' module lints against it and links its plugin, and VelmoraQmlPlugins.h imports it.
function(velmora_qml_types target)
  cmake_parse_arguments(Q "TEST" "URI" "DEPENDENCIES;QML_FILES" ${ARGN})
  string(REPLACE "." "/" uri_path ${Q_URI})
  string(REPLACE "." "_" class ${Q_URI})
  set(extra)
  if(Q_QML_FILES)
    list(APPEND extra QML_FILES ${Q_QML_FILES})
  endif()
  # QtQuick: the value types (color, point, ...) of the C++ properties.
  list(APPEND extra DEPENDENCIES QtQuick ${Q_DEPENDENCIES})
  qt_add_qml_module(${target}
    URI ${Q_URI}
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${uri_path}
    CLASS_NAME ${class}Plugin
    ${extra}
  )
  target_link_libraries(${target} PUBLIC Qt6::Qml)
  if(NOT Q_TEST)
    set_property(GLOBAL APPEND PROPERTY VELMORA_QML_MODULES ${Q_URI})
    set_property(GLOBAL APPEND PROPERTY VELMORA_QML_PLUGINS ${target}plugin)
    set_property(GLOBAL APPEND PROPERTY VELMORA_QML_PLUGIN_CLASSES ${class}Plugin)
  endif()
endfunction()

# velmora_link_whole(<target> <static libraries...>)
# Links every object of the libraries into <target>, also those nothing refers to (their static
# registrations, such as VELMORA_PAGE_TYPE, must run). Missing libraries are skipped.
function(velmora_link_whole target)
  foreach(lib ${ARGN})
    if(TARGET ${lib})
      target_link_libraries(${target} PRIVATE ${lib})
      target_link_options(${target} PRIVATE "LINKER:--whole-archive" "$<TARGET_FILE:${lib}>" "LINKER:--no-whole-archive")
      add_dependencies(${target} ${lib})
    endif()
  endforeach()
endfunction()
