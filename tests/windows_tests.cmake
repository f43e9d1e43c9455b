# Tests of the Windows build, run under wine by tools/test-windows.sh, which sets up the
# wine prefix and environment. Every wine process start costs, so each binary runs once.
# Test files built on POSIX calls (links, FIFOs, mkdtemp) are replaced by their Windows
# counterparts.
get_target_property(unit_test_sources unit_tests SOURCES)
list(REMOVE_ITEM unit_test_sources
  ${PROJECT_SOURCE_DIR}/lib/qv_files_test.cpp
  ${PROJECT_SOURCE_DIR}/lib/qv_parameter_test.cpp
  ${PROJECT_SOURCE_DIR}/rtl/files/file_system_test.cpp
)
set_target_properties(unit_tests PROPERTIES SOURCES "${unit_test_sources}")
target_sources(unit_tests PRIVATE
  ${PROJECT_SOURCE_DIR}/lib/qv_parameter_win32_test.cpp
  ${PROJECT_SOURCE_DIR}/lib/terminal_win32_test.cpp
  ${PROJECT_SOURCE_DIR}/rtl/text/codepage_win32_test.cpp
  ${PROJECT_SOURCE_DIR}/rtl/files/file_io_win32_test.cpp
  ${PROJECT_SOURCE_DIR}/rtl/files/file_system_win32_test.cpp
  ${PROJECT_SOURCE_DIR}/rtl/process/system_win32_test.cpp
)
target_compile_definitions(unit_tests PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

# Tests that pin the other platform's conversion library: ICU writes 0x1A for a character
# that a single-byte code page lacks, the system writes "?" (its Windows counterpart is
# TextFileWin32.SingleByteCodePageHasNoMarkAndWritesTheDefaultCharacter); ICU names where
# decoding failed, and file names pass through the code page only on POSIX; the plain
# result in the code page, which is UTF-8 on Windows
# (TextFileWin32.PlainResultIsUtf8InEveryCodePage).
set(posix_only_tests
  TextFile.SingleByteCodePageHasNoMarkAndRoundTrips
  TextFile.PlainResultInASingleByteCodePageCountsSubstitutes
  TextFile.DecodingNotesWhatTheWarningsName
  FileNames.EveryByteStringSurvivesTheTripThroughAText
)
list(JOIN posix_only_tests ":" posix_only_filter)
add_test(NAME unit_tests COMMAND unit_tests --gtest_filter=-${posix_only_filter})
set_tests_properties(unit_tests PROPERTIES TIMEOUT 300)

# End-to-end tests of the .exe (a script run on the build machine). With the Linux build's
# binary, result files of inputs with a byte-order mark are compared with that build's.
set(LAUTDREHER_LINUX_BINARY "" CACHE FILEPATH "The Linux build's lautdreher, for comparison")
add_test(NAME e2e_windows
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_e2e.sh $<TARGET_FILE:lautdreher>
          ${LAUTDREHER_LINUX_BINARY})
set_tests_properties(e2e_windows PROPERTIES TIMEOUT 300)

# The console: progress line, Escape abort, paged help and the console module's unit tests
# on wine's console inside a tmux pane.
add_test(NAME tmux_windows
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_tmux.sh $<TARGET_FILE:lautdreher>
          $<TARGET_FILE:unit_tests>)
set_tests_properties(tmux_windows PROPERTIES TIMEOUT 300)
