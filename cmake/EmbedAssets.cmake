# Builds the front end when its sources change and compiles web/dist into the executable, each
# text file beside its gzip and Brotli forms.
set(VEMRA_WEB_DIR ${PROJECT_SOURCE_DIR}/web)

add_executable(vemra_embed_assets ${PROJECT_SOURCE_DIR}/tools/embed_assets.cpp
               ${PROJECT_SOURCE_DIR}/src/http/compression.cpp)
target_include_directories(vemra_embed_assets PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vemra_embed_assets PRIVATE ZLIB::ZLIB PkgConfig::BROTLI)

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
    COMMAND vemra_embed_assets ${VEMRA_WEB_DIR}/dist ${generated}
    DEPENDS ${web_sources} vemra_embed_assets
            ${PROJECT_SOURCE_DIR}/scripts/build-web
    COMMENT "Building and embedding the web application"
    VERBATIM)
  set(${out_var} ${generated} PARENT_SCOPE)
endfunction()
