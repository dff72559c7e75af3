# Helpers shared by the engine, tests, fuzz targets and benchmarks.

# Engine code has no exceptions and no RTTI. Everything that derives from
# engine classes (tests, plug-ins) must also go without RTTI, since the
# engine exports no type information; hence -fno-rtti is passed on.
#
# Nothing replaces the engine's functions at load time, so calls inside a
# library go straight to them, not through its procedure table, and may be
# inlined (-fno-semantic-interposition, -Bsymbolic-functions): the script
# interpreter's hot path is made of many small calls.
function(quarnel_engine_flags target)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-semantic-interposition)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions)
  target_compile_options(${target} PUBLIC -fno-rtti)
endfunction()

# What runs before the checked build's runtime could load, or apart from it
# (the starter, the loader's audit library), is built with no sanitizer:
# neither the project's own nor one given in CMAKE_<LANG>_FLAGS or the
# linker flags, which come first on the command lines and are cancelled
# here. Further arguments are link options.
function(quarnel_unsanitized target)
  set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS -Wall -Wextra -fno-sanitize=all)
  set_property(TARGET ${target} PROPERTY LINK_OPTIONS -fno-sanitize=all ${ARGN})
endfunction()

# The bound of every test's run (its TIMEOUT), so that a test that hangs
# fails alone at it instead of holding the whole run. Well above the slowest
# test under the sanitizers on a loaded machine, and above one wait of
# PATIENCE_SECONDS (tests/support/ChildProgram.h), so that a test whose
# program never comes still fails with its own message.
set(QUARNEL_TEST_TIMEOUT 600)
