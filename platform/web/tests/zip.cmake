# web.zip.<case>: the web page's zip, one test for each case of ZipTest in
# zip_test.py: the same bytes from the page's files however they were made,
# sorted entries dated from the commit, and the README's FreeType credit.
get_filename_component(web_build ${LUMOVAR_WEB_PAGE} DIRECTORY)
lumovar_web_cases(zip zip_test.py ZipTest 120 LUMOVAR_ZIP_WORK
  LUMOVAR_WEB_PAGE=${LUMOVAR_WEB_PAGE}
  LUMOVAR_WEB_ZIP=${web_build}/lumovar-${PROJECT_VERSION}-web.zip)
