# Run at install time: writes the desktop entry for the prefix being installed to straight into
# its place (under DESTDIR when set); the build tree is only read, so it may be read-only or
# another user's. In: qel_desktop_in (the template), qel_desktop_dir, qel_program (the program's
# full path under the prefix).

# Exec is a command line: a path with spaces or shell characters is quoted, and inside the quotes
# `"`, `` ` ``, `$` and `\` take a backslash; '%' starts a field code and is doubled. Both keys
# are strings too, whose own escape is a doubled backslash.
set(exec "${qel_program}")
if(exec MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" QEL_DESKTOP_EXEC "${exec}")
string(REPLACE "\\" "\\\\" QEL_DESKTOP_TRYEXEC "${qel_program}")

# Installed under the template's name without ".in".
get_filename_component(name "${qel_desktop_in}" NAME)
string(REGEX REPLACE "\\.in$" "" name "${name}")
set(installed "${qel_desktop_dir}/${name}")
message(STATUS "Installing: $ENV{DESTDIR}${installed}")
file(READ "${qel_desktop_in}" template)
file(CONFIGURE OUTPUT "$ENV{DESTDIR}${installed}" CONTENT "${template}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${installed}")
