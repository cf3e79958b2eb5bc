# One warning set for every target of the project.
add_library(kov_warnings INTERFACE)
target_compile_options(kov_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
  -Wmissing-declarations)
if(KOV_WERROR)
  target_compile_options(kov_warnings INTERFACE -Werror)
endif()

# Sources of a module: every .cpp below DIR, picked up as files are added.
function(kov_glob_sources out dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(${out} ${files} PARENT_SCOPE)
endfunction()
