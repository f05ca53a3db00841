# vb_version_resource(target DESCRIPTION text): gives a program file its
# version fields (assets/version.rc.in) from the project version, so
# Explorer's Details tab and the installer show one version number.
set(VB_PRODUCT_NAME "Vellbrook")
set(VB_COMPANY_NAME "Vellbrook")
set(VB_LEGAL_COPYRIGHT "Copyright © 2027 Vellbrook")

function(vb_version_resource target)
  cmake_parse_arguments(V "" "DESCRIPTION" "" ${ARGN})
  set(VB_FILE_DESCRIPTION "${V_DESCRIPTION}")
  get_target_property(VB_FILE_STEM ${target} OUTPUT_NAME)
  if(NOT VB_FILE_STEM)
    set(VB_FILE_STEM ${target})
  endif()
  set(rc ${CMAKE_BINARY_DIR}/version/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/assets/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
