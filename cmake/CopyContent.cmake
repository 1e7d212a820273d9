# cmake -DCONTENT=<content dir> -DOUT=<assets root> -P CopyContent.cmake
function(copy_tree from to pattern)
  file(GLOB_RECURSE files RELATIVE ${from} ${from}/${pattern})
  foreach(f ${files})
    get_filename_component(dir ${to}/${f} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(COPY_FILE ${from}/${f} ${to}/${f} ONLY_IF_DIFFERENT)
  endforeach()
endfunction()

copy_tree(${CONTENT}/tables ${OUT}/Resources/Serialization "*.json")
copy_tree(${CONTENT}/resources ${OUT}/Resources "*")
copy_tree(${CONTENT}/prefabs ${OUT}/Assets/ProjectAssets/UI/Art/UIPrefab "*.prefab")
copy_tree(${CONTENT}/localization ${OUT}/Localization "*.json")
