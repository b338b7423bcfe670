# The layers the build enforces. A library of the logic layer links no Qt
# Widgets, so <QWidget> is not on its include path; the guard folder in front of
# Qt's headers also stops the qualified form <QtWidgets/QWidget>, and the folder
# common/widgets is not on its path either. Consumers of the logic may add Widgets.
function(veltra_no_widgets target)
  target_include_directories(${target} BEFORE PRIVATE ${PROJECT_SOURCE_DIR}/cmake/nowidgets)
endfunction()

# A library of the logic layer; the layering tests probe each one.
function(veltra_logic_layer target)
  veltra_no_widgets(${target})
  set_property(GLOBAL APPEND PROPERTY VELTRA_LOGIC_LAYER ${target})
endfunction()
