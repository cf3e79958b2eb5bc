# The game's data: the archive password setting and the generator run that fills
# ${PROJECT_BINARY_DIR}/app/Resources from data/.

# The password of the game's zip archives. By default each build tree draws its own 16 letters
# once, so no password is written into the sources; set it to pack a data set for another build.
string(RANDOM LENGTH 16 ALPHABET "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz" _kov_password_draw)
set(KOV_ARCHIVE_PASSWORD "${_kov_password_draw}" CACHE STRING "Password of the game's data archives (letters only)")
mark_as_advanced(KOV_ARCHIVE_PASSWORD)
unset(_kov_password_draw)
if(NOT KOV_ARCHIVE_PASSWORD MATCHES "^[A-Za-z]+$")
  message(FATAL_ERROR "KOV_ARCHIVE_PASSWORD must be a non-empty text of letters only")
endif()

# The game's default: a header in the build tree holds the text, and a definition on the one
# source that hands the password out names that header, so no compile command shows the text.
set(KOV_ARCHIVE_PASSWORD_HEADER ${PROJECT_BINARY_DIR}/datagen/archive_password_default.h)
set(_kov_header_text "#define KOV_ARCHIVE_PASSWORD_DEFAULT \"${KOV_ARCHIVE_PASSWORD}\"\n")
if(EXISTS ${KOV_ARCHIVE_PASSWORD_HEADER})
  file(READ ${KOV_ARCHIVE_PASSWORD_HEADER} _kov_header_old)
else()
  set(_kov_header_old "")
endif()
if(NOT _kov_header_old STREQUAL _kov_header_text)
  file(WRITE ${KOV_ARCHIVE_PASSWORD_HEADER} "${_kov_header_text}")
  file(CHMOD ${KOV_ARCHIVE_PASSWORD_HEADER} PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
unset(_kov_header_text)
unset(_kov_header_old)
set_source_files_properties(${PROJECT_SOURCE_DIR}/game/core/archive_password.cpp
  DIRECTORY ${PROJECT_SOURCE_DIR}/game/core
  PROPERTIES COMPILE_DEFINITIONS "KOV_ARCHIVE_PASSWORD_HEADER=\"${KOV_ARCHIVE_PASSWORD_HEADER}\"")

if(NOT TARGET kov_datagen)
  return()
endif()

# The generator reads the password from a file, so it never stands on a command line.
set(KOV_ARCHIVE_KEY_FILE ${PROJECT_BINARY_DIR}/datagen/archive.key)
if(EXISTS ${KOV_ARCHIVE_KEY_FILE})
  file(READ ${KOV_ARCHIVE_KEY_FILE} _kov_key_old)
else()
  set(_kov_key_old "")
endif()
if(NOT _kov_key_old STREQUAL KOV_ARCHIVE_PASSWORD)
  file(WRITE ${KOV_ARCHIVE_KEY_FILE} "${KOV_ARCHIVE_PASSWORD}")
  file(CHMOD ${KOV_ARCHIVE_KEY_FILE} PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
unset(_kov_key_old)

file(GLOB_RECURSE KOV_DATA_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*)
set(KOV_RESOURCES_DIR ${PROJECT_BINARY_DIR}/app/Resources)
set(KOV_DATA_STAMP ${PROJECT_BINARY_DIR}/datagen/resources.stamp)
# The config archive is rewritten by every run, so a deleted Resources folder is made again too.
add_custom_command(
  OUTPUT ${KOV_DATA_STAMP} ${KOV_RESOURCES_DIR}/XML/config
  COMMAND kov_datagen ${PROJECT_SOURCE_DIR}/data ${KOV_RESOURCES_DIR} ${KOV_ARCHIVE_KEY_FILE}
          ${PROJECT_BINARY_DIR}/datagen/montage
  COMMAND ${CMAKE_COMMAND} -E touch ${KOV_DATA_STAMP}
  DEPENDS kov_datagen ${KOV_DATA_SOURCES} ${KOV_ARCHIVE_KEY_FILE}
  COMMENT "Generating the game's data"
  VERBATIM)
add_custom_target(kov_data ALL DEPENDS ${KOV_DATA_STAMP})
