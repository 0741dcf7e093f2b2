# Makes the Debian package with cpack into OUTPUT and checks it with dpkg-deb: it
# holds exactly the two programs (executable), their manual pages, the desktop
# entry, the icon, the AppStream component, the copyright file and the changelog
# under /usr, and declares its dependencies (DEPENDENCIES: the runtime packages
# CMakeLists.txt names). Where appstreamcli is installed (the test command installs
# it), the installed tree's AppStream component must pass its validation, the
# desktop entry it names included. With LINT on, where lintian is installed, the
# package must also pass it without an error.
# With HARDENED on (the build has Debian's hardening flags), both programs must be
# linked with relro and bindnow.
#   cmake -DCPACK=<cpack> -DCONFIG=<CPackConfig.cmake> -DOUTPUT=<folder> -DDEPENDENCIES=<list> [-DLINT=ON]
#         [-DHARDENED=ON] -P CheckDebianPackage.cmake

file(REMOVE_RECURSE "${OUTPUT}")
execute_process(COMMAND "${CPACK}" -G DEB --config "${CONFIG}" -B "${OUTPUT}"
                RESULT_VARIABLE made OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${log}")
endif()

file(GLOB packages "${OUTPUT}/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package in ${OUTPUT}, found: ${packages}")
endif()

execute_process(COMMAND dpkg-deb -c "${packages}" OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c failed on ${packages}")
endif()

# Each line of the listing: mode, owner, size, date, time, path. Folders are left out.
set(files "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^(-[^ ]+) .* (\\./[^ ]+)$")
    list(APPEND files "${CMAKE_MATCH_2} ${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT files)
set(expected
  "./usr/bin/orvalis -rwxr-xr-x"
  "./usr/bin/orvalis-console -rwxr-xr-x"
  "./usr/libexec/orvalis/orvalis-factoring-child -rwxr-xr-x"
  "./usr/share/applications/orvalis.desktop -rw-r--r--"
  "./usr/share/doc/orvalis/changelog.Debian.gz -rw-r--r--"
  "./usr/share/doc/orvalis/copyright -rw-r--r--"
  "./usr/share/icons/hicolor/256x256/apps/orvalis.png -rw-r--r--"
  "./usr/share/man/man1/orvalis-console.1.gz -rw-r--r--"
  "./usr/share/man/man1/orvalis.1.gz -rw-r--r--"
  "./usr/share/metainfo/org.example.orvalis.metainfo.xml -rw-r--r--")
if(NOT files STREQUAL expected)
  string(REPLACE ";" "\n  " shown "${files}")
  message(FATAL_ERROR "unexpected file list:\n  ${shown}\nfull listing:\n${listing}")
endif()

execute_process(COMMAND dpkg-deb -f "${packages}" Depends OUTPUT_VARIABLE depends)
foreach(dependency ${DEPENDENCIES})
  if(NOT depends MATCHES "(^|, )${dependency}( |,|\n|$)")
    message(FATAL_ERROR "Depends lacks ${dependency}: ${depends}")
  endif()
endforeach()

set(unpacked "${OUTPUT}/unpacked")
execute_process(COMMAND dpkg-deb -x "${packages}" "${unpacked}" RESULT_VARIABLE extracted)
if(NOT extracted EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed on ${packages}")
endif()

# The AppStream component as installed, with the desktop entry it launches; offline,
# so the screenshot's address is checked for its form only.
find_program(APPSTREAMCLI appstreamcli)
if(NOT APPSTREAMCLI)
  message(STATUS "appstreamcli is not installed: the AppStream component is not validated")
else()
  execute_process(COMMAND "${APPSTREAMCLI}" validate-tree --no-net --pedantic "${unpacked}"
                  RESULT_VARIABLE valid OUTPUT_VARIABLE findings ERROR_VARIABLE findings)
  if(NOT valid EQUAL 0)
    message(FATAL_ERROR "appstreamcli finds the AppStream component invalid:\n${findings}")
  endif()
  message(STATUS "appstreamcli: valid\n${findings}")
endif()

# A build with Debian's hardening flags gives programs whose relocations are all
# bound at start-up (BIND_NOW) and then made read-only (GNU_RELRO).
if(HARDENED)
  foreach(program bin/orvalis bin/orvalis-console libexec/orvalis/orvalis-factoring-child)
    execute_process(COMMAND readelf --dynamic --program-headers "${unpacked}/usr/${program}"
                    OUTPUT_VARIABLE elf RESULT_VARIABLE read)
    if(NOT read EQUAL 0 OR NOT elf MATCHES "BIND_NOW" OR NOT elf MATCHES "GNU_RELRO")
      message(FATAL_ERROR "${program} is not linked with relro and bindnow:\n${elf}")
    endif()
  endforeach()
endif()

# Errors fail the test; warnings and notes are shown.
if(LINT)
  find_program(LINTIAN lintian)
  if(NOT LINTIAN)
    message(STATUS "lintian is not installed: the package is not checked by it")
  else()
    execute_process(COMMAND "${LINTIAN}" --fail-on error "${packages}"
                    RESULT_VARIABLE linted OUTPUT_VARIABLE findings ERROR_VARIABLE findings)
    if(NOT linted EQUAL 0)
      message(FATAL_ERROR "lintian reports errors on ${packages}:\n${findings}")
    endif()
    message(STATUS "lintian: no error\n${findings}")
  endif()
endif()
message(STATUS "${packages}: ${count} package, files as expected, Depends: ${depends}")
