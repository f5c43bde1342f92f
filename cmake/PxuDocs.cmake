# `docs`: the API reference (Doxygen over the public headers, main page docs/api/MAINPAGE.md)
# in build/<preset>/docs/html. Any Doxygen warning fails the target.
find_program(PXU_DOXYGEN doxygen)
set(PXU_DOCS_DIR ${PROJECT_BINARY_DIR}/docs)
configure_file(${PROJECT_SOURCE_DIR}/docs/api/Doxyfile.in ${PXU_DOCS_DIR}/Doxyfile @ONLY)
if(PXU_DOXYGEN)
  add_custom_target(docs
    COMMAND ${PXU_DOXYGEN} ${PXU_DOCS_DIR}/Doxyfile
    WORKING_DIRECTORY ${PXU_DOCS_DIR}
    COMMENT "API reference in ${PXU_DOCS_DIR}/html"
    VERBATIM)
else()
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E echo "docs: doxygen is not installed (scripts/install-deps.sh)"
    COMMAND ${CMAKE_COMMAND} -E false)
endif()
