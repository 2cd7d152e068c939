# Build-enforced layering. Each library compiles against an include view of its folder
# in the build tree, not against src/: the view holds the folder's own headers and one
# entry for each folder the table (cmake/layers.cmake) lets it include, so an include
# of any other folder is "file not found". Views are symbolic links:
#
#   <build>/include-views/<folder>/<header>  -> the folder's header
#   <build>/include-views/<folder>/<folder>  -> the view itself
#   <build>/include-views/<folder>/<allowed> -> the allowed folder's view
#
# A header finds its own includes relative to where it was found, so a header of an
# allowed folder reaches what its own folder may include, and only that: record/ sees
# kernel/ and, through kernel's headers, what kernel/ includes, but never the stand-in
# itself. The libraries link one another PRIVATE and export no include root to each
# other; only code outside the layers (tests, benchmarks, fuzz targets) gets src/ and
# include/ whole.

set(QORDD_LAYERS "")
macro(qordd_layer folder)
  list(APPEND QORDD_LAYERS ${folder})
  set(QORDD_LAYER_${folder} ${ARGN})
endmacro()
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

set(QORDD_VIEWS ${PROJECT_BINARY_DIR}/include-views)

function(qordd_folder_dir folder out)
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/src/${folder})
    set(${out} ${PROJECT_SOURCE_DIR}/src/${folder} PARENT_SCOPE)
  elseif(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/include/${folder})
    set(${out} ${PROJECT_SOURCE_DIR}/include/${folder} PARENT_SCOPE)
  else()
    message(FATAL_ERROR "layers.cmake names a folder that is in neither src/ nor include/: ${folder}")
  endif()
endfunction()

# Made again at every configure; a header added or removed reconfigures the build.
file(REMOVE_RECURSE ${QORDD_VIEWS})
foreach(folder IN LISTS QORDD_LAYERS)
  qordd_folder_dir(${folder} dir)
  set(view ${QORDD_VIEWS}/${folder})
  file(MAKE_DIRECTORY ${view})
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${view}/${name} SYMBOLIC)
  endforeach()
  file(CREATE_LINK ${view} ${view}/${folder} SYMBOLIC)
  foreach(allowed IN LISTS QORDD_LAYER_${folder})
    if(NOT allowed IN_LIST QORDD_LAYERS)
      message(FATAL_ERROR "layers.cmake: ${folder} may include ${allowed}, which has no entry of its own")
    endif()
    file(CREATE_LINK ${QORDD_VIEWS}/${allowed} ${view}/${allowed} SYMBOLIC)
  endforeach()
endforeach()

# The folder of each layer library, for the check of its links.
set_property(GLOBAL PROPERTY QORDD_FOLDER_OF_qordd_interface qordd)
set_property(GLOBAL PROPERTY QORDD_LIBRARIES_OF_qordd qordd_interface)

# Every project library: its folder's sources, compiled against its folder's view. The
# project libraries among its DEPENDS are linked PRIVATE, each one of a folder it may
# use; other packages PUBLIC, for the headers of theirs that its own headers include.
function(qordd_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(NOT folder IN_LIST QORDD_LAYERS)
    message(FATAL_ERROR "${name}: its folder ${folder} has no entry in cmake/layers.cmake")
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES QORDD_FOLDER ${folder} QORDD_DEPENDS "${ARG_DEPENDS}")
  set_property(GLOBAL PROPERTY QORDD_FOLDER_OF_${name} ${folder})
  set_property(GLOBAL APPEND PROPERTY QORDD_LIBRARIES ${name})
  set_property(GLOBAL APPEND PROPERTY QORDD_LIBRARIES_OF_${folder} ${name})
  target_include_directories(${name} PRIVATE ${QORDD_VIEWS}/${folder})
  # Code outside the layers sees every folder.
  set(outside "$<NOT:$<BOOL:$<TARGET_PROPERTY:QORDD_FOLDER>>>")
  target_include_directories(${name} INTERFACE "$<${outside}:${PROJECT_SOURCE_DIR}/src>"
                                               "$<${outside}:${PROJECT_SOURCE_DIR}/include>")
  set(project "")
  set(external "")
  foreach(dep IN LISTS ARG_DEPENDS)
    if(dep MATCHES "^qordd_")
      list(APPEND project ${dep})
    else()
      list(APPEND external ${dep})
    endif()
  endforeach()
  target_link_libraries(${name} PUBLIC ${external} PRIVATE ${project} qordd_warnings)
endfunction()

# Once every library is declared: each links only libraries of its own folder or of
# folders it may include, and links the library of every folder it may include, so
# that a row says both what a library includes and what it links: code that uses a
# folder's functions without its library named fails here, not by chance at the
# link of whatever executable happens to link both.
function(qordd_check_links)
  get_property(libraries GLOBAL PROPERTY QORDD_LIBRARIES)
  foreach(name IN LISTS libraries)
    get_target_property(folder ${name} QORDD_FOLDER)
    get_target_property(depends ${name} QORDD_DEPENDS)
    set(linkedFolders "")
    foreach(dep IN LISTS depends)
      get_property(depFolder GLOBAL PROPERTY QORDD_FOLDER_OF_${dep})
      if(depFolder AND NOT depFolder STREQUAL folder AND NOT depFolder IN_LIST QORDD_LAYER_${folder})
        message(FATAL_ERROR
                "${name} (${folder}/) links ${dep} (${depFolder}/), which cmake/layers.cmake does not let it use")
      endif()
      list(APPEND linkedFolders ${depFolder})
    endforeach()
    foreach(allowed IN LISTS QORDD_LAYER_${folder})
      get_property(allowedLibraries GLOBAL PROPERTY QORDD_LIBRARIES_OF_${allowed})
      if(allowedLibraries AND NOT allowed IN_LIST linkedFolders)
        message(FATAL_ERROR
                "${name} (${folder}/) may include ${allowed}/ (cmake/layers.cmake) but links none of its libraries")
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL qordd_check_links)
