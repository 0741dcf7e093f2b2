# Makes the Debian package with cpack into OUTPUT and checks it with dpkg-deb: it
# holds exactly the two programs (executable), the desktop entry and the icon
# under /usr, and declares its dependencies on Qt, FLINT, GMP and MPFR.
#   cmake -DCPACK=<cpack> -DCONFIG=<CPackConfig.cmake> -DOUTPUT=<folder> -P CheckDebianPackage.cmake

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
  "./usr/share/applications/orvalis.desktop -rw-r--r--"
  "./usr/share/icons/hicolor/256x256/apps/orvalis.png -rw-r--r--")
if(NOT files STREQUAL expected)
  string(REPLACE ";" "\n  " shown "${files}")
  message(FATAL_ERROR "unexpected file list:\n  ${shown}\nfull listing:\n${listing}")
endif()

execute_process(COMMAND dpkg-deb -f "${packages}" Depends OUTPUT_VARIABLE depends)
foreach(dependency libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins libflint17 libpari-gmp-tls8 libgmp10 libmpfr6)
  if(NOT depends MATCHES "(^|, )${dependency}( |,|\n|$)")
    message(FATAL_ERROR "Depends lacks ${dependency}: ${depends}")
  endif()
endforeach()
message(STATUS "${packages}: ${count} package, files as expected, Depends: ${depends}")
