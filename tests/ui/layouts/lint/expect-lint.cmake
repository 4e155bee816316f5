# cmake -DQMLLINT=<qmllint> -DIMPORTS=<build/qml> -DFILE=<qml> -P expect-lint.cmake
# Fails unless the checker rejects FILE and names each misspelling in it.
execute_process(COMMAND ${QMLLINT} -I ${IMPORTS} ${FILE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the layout checker accepted ${FILE}:\n${all}")
endif()
foreach(expected
    "Property \"forgotPasswrd\" not found on type \"Velmora::KitSamples::KitSamplePage\""
    "Property \"Txt\" not found on type \"Velmora::Kit::Label\""
    "Property \"Tapp\" not found on type \"Velmora::Kit::Label\""
    "Property \"STR_LOGN\" not found on type \"Velmora::Resources::AppResourcesTexts\""
    "no property \"hnt\" exists"
    "Lable was not found"
    "Property \"Titel\" not found on type \"Velmora::KitSamples::SampleRow\"")
  string(FIND "${all}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the layout checker did not report: ${expected}\n${all}")
  endif()
endforeach()
