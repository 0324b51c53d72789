# Stricter warnings for our own code. CI builds turn them into errors (ZIRUDE_WARNINGS_AS_ERRORS);
# a user's build only shows them, so a newer compiler's new warning never stops an install.
# The set is GCC's: clang's -Wconversion and -Wshadow cover other cases, and clang serves only the
# fuzz build, where -Wall -Wextra stay.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wpedantic -Wshadow -Wconversion)
endif()
if(ZIRUDE_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
