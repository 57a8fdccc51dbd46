# Builds the front end when its sources change and compiles web/dist into the executable.
set(VEMRA_WEB_DIR ${PROJECT_SOURCE_DIR}/web)

function(vemra_embedded_assets out_var)
  set(generated ${CMAKE_BINARY_DIR}/generated/embedded_files.cpp)
  file(GLOB_RECURSE web_sources CONFIGURE_DEPENDS
    ${VEMRA_WEB_DIR}/src/*
    ${VEMRA_WEB_DIR}/public/*
    ${VEMRA_WEB_DIR}/index.html
    ${VEMRA_WEB_DIR}/package.json
    ${VEMRA_WEB_DIR}/package-lock.json
    ${VEMRA_WEB_DIR}/vite.config.ts
    ${VEMRA_WEB_DIR}/tsconfig*.json)
  # Tests beside the code do not change what is shipped.
  list(FILTER web_sources EXCLUDE REGEX "\\.test\\.tsx?$")
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-web
    COMMAND ${CMAKE_COMMAND} -DDIST=${VEMRA_WEB_DIR}/dist -DOUT=${generated}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
    DEPENDS ${web_sources} ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
            ${PROJECT_SOURCE_DIR}/scripts/build-web
    COMMENT "Building and embedding the web application"
    VERBATIM)
  set(${out_var} ${generated} PARENT_SCOPE)
endfunction()
