# web.font_subset: the web page's cut-down cell font, made by
# scripts/web-font.sh into a scratch folder, carries its licence and README
# and draws what the game's face draws (font_subset_check); the script's
# scanner of the game's texts passes its own cases first.
#
# The test runs this same file as a script: cmake -DSCRIPT=... -DWORK=...
# -DCHECK=... -P font.cmake.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND bash ${SCRIPT} --selftest RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "web-font.sh --selftest failed: ${status}")
  endif()
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  execute_process(COMMAND bash ${SCRIPT} ${WORK}/out
                  OUTPUT_VARIABLE font OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "web-font.sh ${WORK}/out failed: ${status}")
  endif()
  message(STATUS "font: ${font}")
  execute_process(COMMAND bash ${SCRIPT} --chars OUTPUT_FILE ${WORK}/chars.txt RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "web-font.sh --chars failed: ${status}")
  endif()
  # The licence's conditions for a derived font: a name of its own, the
  # licence beside it, and what was changed and where the original is.
  get_filename_component(font_name "${font}" NAME)
  string(TOLOWER "${font_name}" font_name)
  if(font_name MATCHES "ipa")
    message(FATAL_ERROR "the font's file name ${font_name} names the original")
  endif()
  get_filename_component(out "${font}" DIRECTORY)
  file(READ ${out}/IPA_Font_License_Agreement_v1.0.txt licence)
  string(FIND "${licence}" "IPA Font License Agreement v1.0" english)
  string(FIND "${licence}" "Article 3 (Restriction)" restriction)
  if(english EQUAL -1 OR restriction EQUAL -1)
    message(FATAL_ERROR "${out}/IPA_Font_License_Agreement_v1.0.txt is not the whole licence")
  endif()
  file(READ ${out}/README-cell-font.txt readme)
  string(FIND "${readme}" "ipag.ttf" original)
  if(original EQUAL -1)
    message(FATAL_ERROR "${out}/README-cell-font.txt does not say where the original is")
  endif()
  execute_process(COMMAND ${CHECK} ${font} ${WORK}/chars.txt RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the cut-down font draws differently (${status})")
  endif()
  return()
endif()

# The game's face is found through fontconfig on this machine only.
find_package(Freetype REQUIRED)
add_executable(font_subset_check ${CMAKE_CURRENT_LIST_DIR}/font_subset_check.cpp)
target_link_libraries(font_subset_check PRIVATE lumovar_game lumovar_screen Freetype::Freetype)
add_test(NAME web.font_subset
         COMMAND ${CMAKE_COMMAND} -DSCRIPT=${PROJECT_SOURCE_DIR}/scripts/web-font.sh
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/font_subset
                 -DCHECK=$<TARGET_FILE:font_subset_check> -P ${CMAKE_CURRENT_LIST_FILE})
set_tests_properties(web.font_subset PROPERTIES LABELS web TIMEOUT 300)
