# The program's icon: its drawings, the sizes installed from them, and the tool that writes them.
include(GNUInstallDirs)

add_executable(icon_png tools/icon_png.cpp)
target_link_libraries(icon_png PRIVATE Qt6::Gui)
set_target_properties(icon_png PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
# The icon is drawn at each size a desktop asks for, up to a 128-pixel master (icon_SIZE.xpm, one
# family: each smaller drawing is the master's helmet redrawn at its grain). Any other size is the
# largest drawing that divides it, scaled by whole steps, so no size shows blocks of a small
# drawing or a helmet of another design.
file(GLOB KODARASHI_ICON_DRAWINGS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/pictures/icon_*.xpm)
set(KODARASHI_ICON_DRAWN_SIZES)
foreach(xpm IN LISTS KODARASHI_ICON_DRAWINGS)
  string(REGEX MATCH "icon_([0-9]+)\\.xpm$" drawn ${xpm})
  list(APPEND KODARASHI_ICON_DRAWN_SIZES ${CMAKE_MATCH_1})
endforeach()
list(SORT KODARASHI_ICON_DRAWN_SIZES COMPARE NATURAL)
function(kodarashi_icon_drawing size out)
  foreach(drawn IN LISTS KODARASHI_ICON_DRAWN_SIZES)
    math(EXPR rest "${size} % ${drawn}")
    if(rest EQUAL 0)
      set(best ${drawn})
    endif()
  endforeach()
  if(NOT best)
    message(FATAL_ERROR "No icon drawing scales to ${size} pixels by whole steps")
  endif()
  set(${out} ${PROJECT_SOURCE_DIR}/assets/pictures/icon_${best}.xpm PARENT_SCOPE)
endfunction()
# Installed: every drawing at its own size, and 256 and 512 for software centres.
set(KODARASHI_ICON_SIZES ${KODARASHI_ICON_DRAWN_SIZES} 256 512)
set(KODARASHI_ICONS)
foreach(size IN LISTS KODARASHI_ICON_SIZES)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}/kodarashi.png)
  kodarashi_icon_drawing(${size} source)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:icon_png> ${source} ${size} ${png}
    DEPENDS icon_png ${source} COMMENT "Icon ${size}x${size}" VERBATIM)
  list(APPEND KODARASHI_ICONS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(kodarashi_icons ALL DEPENDS ${KODARASHI_ICONS})
