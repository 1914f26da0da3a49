# qa_windows_program_resources(TARGET NAME DESCRIPTION LEVEL): gives a
# Windows program its icon (resource 128), a manifest asking for LEVEL
# (asInvoker: the caller's rights; requireAdministrator) and a version block.
# Without a manifest, Windows guesses from the names "...Install..." that
# the finisher and the uninstaller are installers and asks for an
# administrator before they start.
function(qa_windows_program_resources target name description level)
  set(QA_RC_NAME ${name})
  set(QA_RC_FILE ${name}.exe)
  set(QA_RC_DESCRIPTION ${description})
  set(QA_RC_LEVEL ${level})
  set(QA_RC_ICON ${CMAKE_SOURCE_DIR}/resources/windows/QvIcon.ico)
  set(QA_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${name}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/resources/windows/program.manifest.in ${QA_RC_MANIFEST} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/resources/windows/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}.rc PROPERTIES
    OBJECT_DEPENDS "${QA_RC_ICON};${QA_RC_MANIFEST}")
  # A windowed program: no console window opens when Explorer starts it.
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} WIN32_EXECUTABLE ON)
endfunction()
