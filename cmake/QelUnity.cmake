# Batch compiles: each target's sources are compiled a few at a time in one translation unit, so
# that Qt's and our own headers are parsed once per batch instead of once per file (a quarter of
# the compile time on a cold cache). The cache still serves other clones: ccache hashes the
# batch's preprocessed text with paths relative to the checkout.
#
# A file whose file-local names clash with a neighbour's in a batch (two helpers of one name in
# anonymous namespaces, a `using namespace` that makes a name ambiguous) is compiled on its own:
# cmake/UnityApart.txt lists them, one path per line relative to the checkout.
option(QEL_UNITY_BUILD "Compile each target's sources in batches" ON)
set(QEL_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch in batch compiles")

if(QEL_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${QEL_UNITY_BATCH_SIZE})
  # A fixture in a file's anonymous namespace is fine in that file; GCC warns about it only
  # because in a batch the file is included rather than compiled as the main file.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()

# Called once every target exists: marks the listed files of every target as compiled apart.
function(qel_unity_keep_apart)
  if(NOT QEL_UNITY_BUILD)
    return()
  endif()
  set(list_file ${CMAKE_SOURCE_DIR}/cmake/UnityApart.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} apart REGEX "^[^#]")
  list(TRANSFORM apart PREPEND ${CMAKE_SOURCE_DIR}/)
  qel_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    if(NOT sources)
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(mine "")
    foreach(s IN LISTS sources)
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
      if(path IN_LIST apart)
        list(APPEND mine ${s})
      endif()
    endforeach()
    if(mine)
      set_source_files_properties(${mine} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
