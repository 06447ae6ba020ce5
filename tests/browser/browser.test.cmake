# The page in a real browser: Debian's Chromium driven by playwright-core.
find_program(LX_NODE node)
if(LX_NODE)
  add_test(NAME browser_page
           COMMAND ${LX_NODE} ${CMAKE_CURRENT_LIST_DIR}/page.test.mjs $<TARGET_FILE:lunavex-analyzer>)
  set_tests_properties(browser_page PROPERTIES TIMEOUT 300 LABELS external)
endif()
