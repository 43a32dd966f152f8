# Builds the sample installation's "FlumoDef.dat" from the readable type definitions in this folder, and the
# variants of it that the tests of the type definitions read (one folder per variant, each holding a
# "FlumoDef.dat"). Included by the installation's CMakeLists.txt, whose installation_outputs it extends.
set(definitions_dir ${CMAKE_CURRENT_LIST_DIR})
set(definitions_json_dir ${PROJECT_BINARY_DIR}/definitions_json/)
set(FLUMO_DEF_VARIANTS_DIR ${PROJECT_BINARY_DIR}/definitions_variants/ CACHE INTERNAL
  "folder of the definitions variants, one sub-folder per variant, ending in /")
file(GLOB_RECURSE definitions_sources CONFIGURE_DEPENDS ${definitions_dir}/*.json)

# flumo_definitions(<output FlumoDef.dat> <intermediate json> [variant name])
function(flumo_definitions output intermediate)
  set(variant_args "")
  if(ARGC GREATER 2)
    set(variant_args --variant ${ARGV2})
  endif()
  get_filename_component(output_dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir} ${definitions_json_dir}
    COMMAND $<TARGET_FILE:flumodef_build> ${definitions_dir} ${intermediate} ${variant_args}
    COMMAND $<TARGET_FILE:zunto_build> ${intermediate} ${output}
    DEPENDS flumodef_build zunto_build ${definitions_sources}
    COMMENT "Building ${output}")
endfunction()

flumo_definitions(${FLUMO_INSTALLATION_DIR}FlumoDef.dat ${definitions_json_dir}FlumoDef.json)
list(APPEND installation_outputs ${FLUMO_INSTALLATION_DIR}FlumoDef.dat)

# The variant table names the variants; each is built like the sample with its one change. Only the tests
# read them.
if(NOT FLUMO_TESTS)
  return()
endif()
# The variant list shapes the build, so a change to it configures the build again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${definitions_dir}/variants.json)
file(READ ${definitions_dir}/variants.json variants_text)
string(JSON variant_count LENGTH ${variants_text} variants)
set(variant_outputs "")
math(EXPR last_variant "${variant_count} - 1")
foreach(i RANGE ${last_variant})
  string(JSON variant_name GET ${variants_text} variants ${i} name)
  set(variant_output ${FLUMO_DEF_VARIANTS_DIR}${variant_name}/FlumoDef.dat)
  flumo_definitions(${variant_output} ${definitions_json_dir}${variant_name}.json ${variant_name})
  list(APPEND variant_outputs ${variant_output})
endforeach()
add_custom_target(definitions_variants ALL DEPENDS ${variant_outputs})
