# Downloaded parts of the assets tree (docs/models.md), included by content/CMakeLists.txt:
#   the pose models       → Assets/ProjectAssets/Models/   (from the npm package @mediapipe/pose)
#   the tests' pictures   → TestData/pictures/             (from Debian packages; test builds only)
# Both come through the download cache that scripts/setup fills. The build steps call the fetch
# scripts again (a no-op with a verified cache), so a cleared cache is filled by the next build.
# Everything is pinned in the scripts, so the steps depend on the scripts and rerun when a pin moves.

if(NOT "$ENV{SPROUT_CACHE_DIR}" STREQUAL "")
  set(SPROUT_DOWNLOAD_CACHE "$ENV{SPROUT_CACHE_DIR}")
elseif(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(SPROUT_DOWNLOAD_CACHE "$ENV{XDG_CACHE_HOME}/sprout")
else()
  set(SPROUT_DOWNLOAD_CACHE "$ENV{HOME}/.cache/sprout")
endif()
message(STATUS "Download cache: ${SPROUT_DOWNLOAD_CACHE}")

set(fetch_models ${PROJECT_SOURCE_DIR}/scripts/fetch-models)
set(fetch_pictures ${PROJECT_SOURCE_DIR}/scripts/fetch-pictures)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${fetch_models} ${fetch_pictures})

# Models
file(STRINGS ${fetch_models} line REGEX "^version=")
string(REGEX REPLACE "^version=" "" pose_version "${line}")
set(SPROUT_MODELS_DIR ${SPROUT_ASSETS_DIR}/Assets/ProjectAssets/Models CACHE INTERNAL "pose models")
set(model_files)
foreach(m pose_detection pose_landmark_lite pose_landmark_full pose_landmark_heavy)
  list(APPEND model_files ${SPROUT_MODELS_DIR}/${m}.tflite)
endforeach()
set(models_stamp ${CMAKE_CURRENT_BINARY_DIR}/models.stamp)
add_custom_command(OUTPUT ${models_stamp}
  BYPRODUCTS ${model_files}
  COMMAND ${CMAKE_COMMAND} -E env SPROUT_CACHE_DIR=${SPROUT_DOWNLOAD_CACHE} ${fetch_models}
  COMMAND ${CMAKE_COMMAND}
          -DTARBALL=${SPROUT_DOWNLOAD_CACHE}/npm/mediapipe-pose-${pose_version}.tgz
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/models-work -DOUT=${SPROUT_MODELS_DIR}
          -DSTAMP=${models_stamp} -P ${PROJECT_SOURCE_DIR}/cmake/UnpackModels.cmake
  DEPENDS ${fetch_models} ${PROJECT_SOURCE_DIR}/cmake/UnpackModels.cmake
  COMMENT "Pose models from @mediapipe/pose@${pose_version}"
  VERBATIM)
add_custom_target(sprout_models DEPENDS ${models_stamp})

# Pictures
if(SPROUT_BUILD_TESTS)
  set(SPROUT_TEST_PICTURES_DIR ${SPROUT_ASSETS_DIR}/TestData/pictures CACHE INTERNAL "test pictures")
  file(STRINGS ${fetch_pictures} lines REGEX "^  \"[^ ]+ +/[^ ]+ +[0-9a-f]+\"$")
  set(picture_files)
  foreach(l ${lines})
    string(REGEX MATCH "/[^ ]+" path "${l}")
    get_filename_component(name ${path} NAME)
    list(APPEND picture_files ${SPROUT_TEST_PICTURES_DIR}/${name})
  endforeach()
  set(pictures_stamp ${CMAKE_CURRENT_BINARY_DIR}/pictures.stamp)
  add_custom_command(OUTPUT ${pictures_stamp}
    BYPRODUCTS ${picture_files}
    COMMAND ${CMAKE_COMMAND} -E env SPROUT_CACHE_DIR=${SPROUT_DOWNLOAD_CACHE}
            ${fetch_pictures} ${SPROUT_TEST_PICTURES_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${pictures_stamp}
    DEPENDS ${fetch_pictures}
    COMMENT "Test pictures from Debian packages"
    VERBATIM)
  add_custom_target(sprout_test_pictures DEPENDS ${pictures_stamp})
endif()
