# What `cmake --install` puts in place and what the Debian package holds: the program, its
# manual page and its documentation. Everything is in the component "program", and the
# package takes that component alone, so nothing else a build folder holds can slip in.

set(LAUTDREHER_DOC_DIR share/doc/lautdreher)

# The manual page and the change log are installed compressed, as Debian wants them.
# gzip -n stores neither the file name nor a time stamp: equal sources give equal bytes.
find_program(LAUTDREHER_GZIP gzip REQUIRED)
set(compressed_dir ${CMAKE_BINARY_DIR}/compressed)
set(compressed_files)
foreach(source docs/lautdreher.1 packaging/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${compressed_dir}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${compressed_dir}/${name}
    COMMAND ${LAUTDREHER_GZIP} -9nf ${compressed_dir}/${name}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND compressed_files ${compressed_dir}/${name}.gz)
endforeach()

# The installed README is the user's part of README.md: the blocks between
# "<!-- repository only -->" and "<!-- end repository only -->" (building from a clone,
# links into the repository) are left out, since nothing they name is installed.
find_program(LAUTDREHER_SED sed REQUIRED)
set(user_readme ${CMAKE_BINARY_DIR}/user-readme/README.md)
add_custom_command(OUTPUT ${user_readme}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/user-readme
  COMMAND ${LAUTDREHER_SED} -e "/^<!-- repository only -->$/,/^<!-- end repository only -->$/d"
          ${PROJECT_SOURCE_DIR}/README.md > ${user_readme}
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md
  VERBATIM)
list(APPEND compressed_files ${user_readme})
add_custom_target(lautdreher_docs ALL DEPENDS ${compressed_files})

install(FILES ${compressed_dir}/lautdreher.1.gz DESTINATION share/man/man1 COMPONENT program)
install(FILES ${user_readme} packaging/copyright ${compressed_dir}/changelog.gz
        DESTINATION ${LAUTDREHER_DOC_DIR} COMPONENT program)
# The example list that the manual page's examples run on (Debian's place for examples).
install(FILES data/beispiel.txt DESTINATION ${LAUTDREHER_DOC_DIR}/examples COMPONENT program)

# The Debian package: `cpack -G DEB` in the build folder, or tools/package.sh.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lautdreher)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Lautdreher-Entwicklerteam")
set(CPACK_PACKAGE_CONTACT "Lautdreher-Entwicklerteam <lautdreher@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://lautdreher.example.org")
# Only the component "program" of this build folder, installed under /usr.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};program;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # lautdreher_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies come from the binary (dpkg-shlibdeps): the ICU library package it was
# linked against, the C and C++ run-time libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The German word list that the manual page's and the README's examples run on.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS wngerman)
# The synopsis in English and German, then the long description in both.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "word pairs with swapped vowels - Wortpaare mit vertauschten Vokalen
Lautdreher reads a word list, one word per line, and finds every word with
exactly two different vowels whose vowel-swapped form is also in the list
(Rabe and Reba). The pairs go to a result file with a summary line.
.
Deutsch: Findet in einer Wortliste alle Wörter mit genau zwei verschiedenen
Vokalen, deren Form mit vertauschten Vokalen ebenfalls in der Liste steht.
.
The program speaks German. See lautdreher(1).")
include(CPack)
