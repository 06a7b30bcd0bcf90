# Every double operation must be rounded on its own, in the order the source
# writes it: no fused multiply-add, no value-changing optimisation. This is what
# keeps the output byte-identical between Debug, Release and -march=native.
#
# These options follow the user's flags on the command line, so they override
# any -ffp-contract there, and the header sees the effect of all the rest.
set(exact_arithmetic_header "${CMAKE_CURRENT_LIST_DIR}/exact_arithmetic.h")
add_compile_options(-ffp-contract=off "-include${exact_arithmetic_header}")

# Ask the compiler about one variable of flags at configuration already. This
# also covers the link step, where fast-math options bring in crtfastmath.o,
# which flushes subnormal numbers to zero.
function(refuse_inexact_flags variable)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_COMPILER_ARG1} ${${variable}}")
  set(probe "${CMAKE_CXX_COMPILER}" -std=c++17 ${flags} -x c++ "${exact_arithmetic_header}")
  execute_process(COMMAND ${probe} -E OUTPUT_QUIET ERROR_VARIABLE diagnostics)
  execute_process(COMMAND ${probe} "-###" OUTPUT_QUIET ERROR_VARIABLE commands)
  if(diagnostics MATCHES "inexact floating point" OR commands MATCHES "crtfastmath")
    message(FATAL_ERROR "${variable} asks for inexact floating point: ${${variable}}")
  endif()
endfunction()

refuse_inexact_flags(CMAKE_CXX_COMPILER_ARG1)  # as in CXX="g++ -Ofast"
foreach(variable IN ITEMS CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS)
  refuse_inexact_flags(${variable})
  foreach(config IN LISTS CMAKE_BUILD_TYPE CMAKE_CONFIGURATION_TYPES)
    string(TOUPPER "${config}" config)
    refuse_inexact_flags(${variable}_${config})
  endforeach()
endforeach()
