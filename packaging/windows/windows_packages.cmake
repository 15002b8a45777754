# The Windows packages, made on the build machine from the cross-built
# programs: a portable zip and an NSIS installer holding the same files.
#   <build>/lumovar-<version>-win64.zip         unpack anywhere and run
#   <build>/lumovar-<version>-win64-setup.exe   installs for all users
# Included from packaging/CMakeLists.txt for Windows builds.

# The face shipped beside the game (from Debian's fonts-ipafont-gothic) and
# the licences of the libraries linked in (from scripts/windows-libs.sh).
find_file(LUMOVAR_IPAG_FONT ipag.ttf PATHS /usr/share/fonts/opentype/ipafont-gothic
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(LUMOVAR_IPAG_LICENSE copyright PATHS /usr/share/doc/fonts-ipafont-gothic
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(LUMOVAR_THIRD_PARTY_LICENSES "" CACHE PATH
    "Folder with LICENSE-SDL2.txt, LICENSE-FreeType.txt, LICENSE-libpng.txt and LICENSE-zlib.txt")
set(third_party SDL2 FreeType libpng zlib)
foreach(lib ${third_party})
  if(NOT EXISTS "${LUMOVAR_THIRD_PARTY_LICENSES}/LICENSE-${lib}.txt")
    message(FATAL_ERROR "LUMOVAR_THIRD_PARTY_LICENSES has no LICENSE-${lib}.txt")
  endif()
endforeach()
find_program(LUMOVAR_MAKENSIS makensis NO_CMAKE_FIND_ROOT_PATH REQUIRED)
# Debian's, with the zipfile and zlib the zip's bytes are made with.
find_program(LUMOVAR_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

set(package_name lumovar-${PROJECT_VERSION}-win64)
set(win ${gen}/win64)
set(stage ${win}/${package_name})
set(zip ${PROJECT_BINARY_DIR}/${package_name}.zip)
set(setup ${PROJECT_BINARY_DIR}/${package_name}-setup.exe)

# Every file of both packages, in the order the installer lists them.
set(package_files lumovar.exe lumovar-cli.exe ipag.ttf README.txt LICENSE-ipag.txt)
set(copies ${LUMOVAR_IPAG_FONT} ipag.ttf ${LUMOVAR_IPAG_LICENSE} LICENSE-ipag.txt)
foreach(lib ${third_party})
  list(APPEND package_files LICENSE-${lib}.txt)
  list(APPEND copies ${LUMOVAR_THIRD_PARTY_LICENSES}/LICENSE-${lib}.txt LICENSE-${lib}.txt)
endforeach()
# For the tests, which check both packages against it.
string(REPLACE ";" " " LUMOVAR_WINDOWS_FILES "${package_files}")
file(WRITE ${win}/files.txt "${LUMOVAR_WINDOWS_FILES}\n")

# README.txt with Windows line ends, for Notepad.
configure_file(windows/README.txt.in ${win}/README.txt @ONLY NEWLINE_STYLE WIN32)

# The installer script: each file installed, and removed again on uninstall.
set(NSIS_INSTALL_FILES "")
set(NSIS_DELETE_FILES "")
foreach(file ${package_files})
  string(APPEND NSIS_INSTALL_FILES "  File \"${stage}/${file}\"\n")
  string(APPEND NSIS_DELETE_FILES "  Delete \"$INSTDIR\\${file}\"\n")
endforeach()
set(NSIS_OUTPUT ${setup})
set(NSIS_ICON ${LUMOVAR_ICO_FILE})
configure_file(windows/lumovar.nsi.in ${win}/lumovar.nsi @ONLY)

set(stage_commands)
list(LENGTH copies n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET copies ${i} from)
  list(GET copies ${j} to)
  list(APPEND stage_commands COMMAND ${CMAKE_COMMAND} -E copy ${from} ${stage}/${to})
endforeach()

add_custom_command(
  OUTPUT ${zip} ${setup}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} ${zip} ${setup}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
  # Without their debugging symbols: the players do not need them. Strip
  # would write the time into the headers; zero, as the linker leaves it.
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
          ${CMAKE_STRIP} -o ${stage}/lumovar.exe $<TARGET_FILE:lumovar>
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
          ${CMAKE_STRIP} -o ${stage}/lumovar-cli.exe $<TARGET_FILE:lumovar-cli>
  COMMAND ${CMAKE_COMMAND} -E copy ${win}/README.txt ${stage}/README.txt
  ${stage_commands}
  # Sorted, with fixed dates and modes and no owners or other times: the same
  # bytes from every build of one commit (cmake's tar keeps the folder's
  # order and each file's access and change times).
  COMMAND ${LUMOVAR_PYTHON3} ${PROJECT_SOURCE_DIR}/scripts/pack-zip.py --date ${LUMOVAR_RELEASE_DATE}
          ${stage} ${zip}
  COMMAND ${LUMOVAR_MAKENSIS} -V2 ${win}/lumovar.nsi
  DEPENDS lumovar lumovar-cli ${win}/README.txt ${PROJECT_SOURCE_DIR}/scripts/pack-zip.py ${win}/lumovar.nsi ${LUMOVAR_ICO_FILE}
          ${LUMOVAR_IPAG_FONT} ${LUMOVAR_IPAG_LICENSE}
  COMMENT "Packing ${package_name}.zip and ${package_name}-setup.exe"
  VERBATIM)
add_custom_target(windows_packages ALL DEPENDS ${zip} ${setup})
