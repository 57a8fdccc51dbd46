# The layers of src/: each folder is one namespace and one static library, and sees only its own
# headers and those of the layers it is built on, through a folder of links made here
# (build/layers/<layer>/<folder> -> src/<folder>). An include that points up a layer, or sideways
# to a layer it is not built on, is not found and fails the build.
#
#   vemra_layer(NAME [BELOW...])  the library vemra_NAME from src/NAME/*.cpp, built on BELOW;
#                                 VEMRA_LAYERS lists the layers made so far
function(vemra_layer name)
  set(seen ${name})
  foreach(below ${ARGN})
    get_property(below_seen GLOBAL PROPERTY VEMRA_LAYER_SEEN_${below})
    list(APPEND seen ${below_seen})
  endforeach()
  list(REMOVE_DUPLICATES seen)
  set_property(GLOBAL PROPERTY VEMRA_LAYER_SEEN_${name} ${seen})
  set(VEMRA_LAYERS ${VEMRA_LAYERS} ${name} PARENT_SCOPE)

  set(view ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  foreach(folder ${seen})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${view}/${folder} SYMBOLIC)
  endforeach()

  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  add_library(vemra_${name} STATIC ${sources})
  target_include_directories(vemra_${name} PUBLIC ${view})
  list(TRANSFORM ARGN PREPEND vemra_ OUTPUT_VARIABLE libraries)
  target_link_libraries(vemra_${name} PUBLIC ${libraries})
endfunction()
