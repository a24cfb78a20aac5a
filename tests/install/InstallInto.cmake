# cmake -DBUILD_DIR=<build tree> -DPREFIX=<folder> -P InstallInto.cmake: a fresh install of the
# build into PREFIX, as a user would make it (no DESTDIR).
file(REMOVE_RECURSE "${PREFIX}")
unset(ENV{DESTDIR})
# The install only reads the build tree (a root-owned or read-only one must do): nothing of it may
# be written there but CMake's own install_manifest.txt.
set(written "${BUILD_DIR}/install/org.qel.ConnectionManager.desktop")
file(REMOVE "${written}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} --prefix ${PREFIX} failed: ${rc}")
endif()
if(EXISTS "${written}")
  message(FATAL_ERROR "cmake --install wrote ${written} into the build tree")
endif()
