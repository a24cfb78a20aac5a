# `cmake --install build --prefix P` puts the bundle, laid out as in the build tree, into one
# folder under the prefix (QEL_INSTALL_BUNDLE_DIR), so the program finds it as it does there:
# the folder above its own executable. Nothing of the prefix is compiled in; the installed tree
# can be moved. A link in P/bin makes the program reachable from PATH, and a desktop entry and
# icons under P/share put it in the desktop's menus.
include(GNUInstallDirs)

set(QEL_INSTALL_BUNDLE_DIR "lib/qel-connection-manager" CACHE STRING
    "Folder under the install prefix that holds the program's bundle")
set(QEL_INSTALLED_MODEM "modemmanager" CACHE STRING
    "The modem an installed program's backend drives unless QEL_MODEM names another (empty: the backend's own default)")
set(QEL_DESKTOP_ID org.qel.ConnectionManager)

# Every target of the project, from all folders.
function(qel_collect_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    qel_collect_targets(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The Info.plist of the installed bundle: the build tree's, plus the installed program's choice of
# modem (the build tree keeps the simulated one for ./run and the tests) and the mark of an
# installed tree, which no run writes into (everyone works in a per-user copy of its settings).
function(qel_installed_info_plist out)
  file(READ ${QEL_BUNDLE_DIR}/Info.plist info)
  string(FIND "${info}" "</dict>" at REVERSE)
  if(at LESS 0)
    message(FATAL_ERROR "${QEL_BUNDLE_DIR}/Info.plist has no top dictionary")
  endif()
  string(SUBSTRING "${info}" 0 ${at} head)
  string(SUBSTRING "${info}" ${at} -1 tail)
  set(added "\t<key>QELInstalledBundle</key>\n\t<true/>\n")
  if(NOT QEL_INSTALLED_MODEM STREQUAL "")
    string(APPEND added "\t<key>QELDefaultModem</key>\n\t<string>${QEL_INSTALLED_MODEM}</string>\n")
  endif()
  set(info "${head}${added}${tail}")
  file(CONFIGURE OUTPUT ${out} CONTENT "${info}" @ONLY)
endfunction()

# The targets whose output goes into the bundle (the program, its backend, helper programs,
# plug-ins): what an installed tree holds. The sample plug-ins exist for the tests only.
function(qel_bundle_targets out)
  qel_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(bundled)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
    elseif(type STREQUAL "MODULE_LIBRARY" OR type STREQUAL "SHARED_LIBRARY")
      get_target_property(dir ${target} LIBRARY_OUTPUT_DIRECTORY)
    else()
      continue()
    endif()
    if(NOT dir OR target IN_LIST QEL_SAMPLE_PLUGINS)
      continue()
    endif()
    cmake_path(IS_PREFIX QEL_BUNDLE_DIR "${dir}" NORMALIZE inside)
    if(inside)
      list(APPEND bundled ${target})
    endif()
  endforeach()
  set(${out} ${bundled} PARENT_SCOPE)
endfunction()

# `cmake --build build --target program_bundle` builds what the program needs to run from the
# build tree (the bundle's targets and its resources), none of the tests and benchmarks: what
# ./run builds, so that a fresh machine shows the window without compiling the test programs.
function(qel_program_bundle_target)
  qel_bundle_targets(bundled)
  add_custom_target(program_bundle)
  add_dependencies(program_bundle ${bundled} bundle_resources)
endfunction()

function(qel_install_bundle)
  set(bundle ${QEL_INSTALL_BUNDLE_DIR})

  # Whatever the build puts into the bundle goes to the same place in the installed one.
  qel_bundle_targets(bundled)
  foreach(target IN LISTS bundled)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
    else()
      get_target_property(dir ${target} LIBRARY_OUTPUT_DIRECTORY)
    endif()
    file(RELATIVE_PATH rel ${QEL_BUNDLE_DIR} ${dir})
    install(TARGETS ${target} RUNTIME DESTINATION ${bundle}/${rel} LIBRARY DESTINATION ${bundle}/${rel})
  endforeach()

  # Resources from the sources, not from the build tree: a program run from the build tree writes
  # its settings and messages into the build tree's ModemList, and those are nobody else's.
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${bundle}/Resources
          PATTERN CMakeLists.txt EXCLUDE PATTERN desktop EXCLUDE)
  install(FILES ${QEL_BUNDLE_RESOURCES}/Defaults/settings.plist DESTINATION ${bundle}/Resources/Defaults)
  qel_installed_info_plist(${CMAKE_BINARY_DIR}/install/Info.plist)
  install(FILES ${CMAKE_BINARY_DIR}/install/Info.plist DESTINATION ${bundle})

  # P/bin/connection-manager: a relative link, so the program resolves its real place (and with
  # it the bundle) wherever the prefix lies.
  file(RELATIVE_PATH target_path /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${bundle}/bin/connection-manager)
  file(CREATE_LINK ${target_path} ${CMAKE_BINARY_DIR}/install/connection-manager SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/install/connection-manager DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The desktop entry names the program by its full path under the prefix the install goes to
  # (known only when installing: `cmake --install --prefix` chooses it).
  install(CODE "set(qel_desktop_in \"${CMAKE_SOURCE_DIR}/resources/desktop/${QEL_DESKTOP_ID}.desktop.in\")
set(qel_desktop_dir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
set(qel_program \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/connection-manager\")
include(\"${CMAKE_SOURCE_DIR}/cmake/QelDesktopEntry.cmake\")")
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endfunction()
