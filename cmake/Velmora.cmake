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
