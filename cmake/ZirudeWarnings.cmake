# Stricter warnings for our own code. CI builds turn them into errors (ZIRUDE_WARNINGS_AS_ERRORS);
# a user's build only shows them, so a newer compiler's new warning never stops an install.
# The set is GCC's: clang's -Wconversion and -Wshadow cover other cases, and clang builds only the
# AddressSanitizer and fuzz trees, where -Wall -Wextra stay.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wpedantic -Wconversion)
  # In a batched (unity) build, a source's file-level names are seen by the sources after it in the
  # batch, so a local name that repeats one of them would be reported as shadowing; which sources share
  # a batch changes whenever a file is added. Batched builds therefore warn about locals shadowing
  # locals and parameters only; a build with -DCMAKE_UNITY_BUILD=OFF checks every shadowing.
  if(CMAKE_UNITY_BUILD)
    add_compile_options(-Wshadow=local)
  else()
    add_compile_options(-Wshadow)
  endif()
endif()
if(ZIRUDE_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
