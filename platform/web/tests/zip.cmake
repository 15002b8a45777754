# web.zip.<case>: the web page's zip, one test for each case of ZipTest in
# zip_test.py: the same bytes from the page's files however they were made,
# sorted entries dated from the commit, and the README's FreeType credit.
if(WIN32 OR EMSCRIPTEN OR CMAKE_CROSSCOMPILING)
  return()
endif()

if(NOT DEFINED LUMOVAR_WEB_PAGE)
  set(LUMOVAR_WEB_PAGE ${PROJECT_SOURCE_DIR}/build-web/lumovar-web CACHE PATH
      "The web page's folder that the browser tests serve (built by scripts/package-web.sh)")
endif()
get_filename_component(web_build ${LUMOVAR_WEB_PAGE} DIRECTORY)

set(zip_test ${CMAKE_CURRENT_LIST_DIR}/zip_test.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zip_test})
file(STRINGS ${zip_test} zip_cases REGEX "^    def test_[a-z0-9_]+\\(self\\):")
foreach(line IN LISTS zip_cases)
  string(REGEX REPLACE "^    def test_([a-z0-9_]+).*" "\\1" case "${line}")
  # Debian's python3: zipfile and zlib as the packing script has them.
  add_test(NAME web.zip.${case} COMMAND /usr/bin/python3 ${zip_test} ZipTest.test_${case})
  set_tests_properties(web.zip.${case} PROPERTIES
    LABELS web TIMEOUT 120
    ENVIRONMENT "LUMOVAR_WEB_PAGE=${LUMOVAR_WEB_PAGE};LUMOVAR_WEB_ZIP=${web_build}/lumovar-${PROJECT_VERSION}-web.zip;LUMOVAR_ZIP_WORK=${CMAKE_CURRENT_BINARY_DIR}/zip/${case}")
endforeach()
