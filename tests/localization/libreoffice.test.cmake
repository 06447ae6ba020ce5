# The localization tests read the localized workbooks back with the workbook
# reader and the mode readers, and exercise the export.
if(TARGET lx_localization_tests)
  target_link_libraries(lx_localization_tests PRIVATE lx_app)
endif()

# Real client: LibreOffice Calc opens the templates and localized workbooks,
# recomputes their formulas and saves them again; the reader must read the
# result to the same cells (tests/localization/libreoffice/).
add_executable(lx_libreoffice_roundtrip
  ${CMAKE_CURRENT_LIST_DIR}/libreoffice/libreoffice_roundtrip.cpp)
target_link_libraries(lx_libreoffice_roundtrip PRIVATE lx_app GTest::gtest GTest::gtest_main)
target_compile_definitions(lx_libreoffice_roundtrip PRIVATE
  LX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" LX_BINARY_DIR="${PROJECT_BINARY_DIR}")
add_test(NAME libreoffice_roundtrip COMMAND lx_libreoffice_roundtrip)
set_tests_properties(libreoffice_roundtrip PROPERTIES TIMEOUT 600 LABELS external)
