# How the tree compiles fast: unity builds, precompiled headers, the linker, debug
# information, the compiler cache. quillary_library and quillary_tests apply it, so a new
# library or test program gets it without a line of its own. scripts/build-profile.sh
# measures what each of these buys.

include(CheckLinkerFlag)

option(QUILLARY_UNITY "Compile the sources of each library and test program in batches" ON)
set(QUILLARY_UNITY_BATCH_SIZE 8 CACHE STRING "Sources in one unity batch")
option(QUILLARY_PCH "Precompile the Qt and standard headers of each library" ON)
# The test command's build (scripts/setup.sh) turns it off: debug information is a third of
# the compile time and the object size. A developer's build keeps the build type's flags.
option(QUILLARY_DEBUG_INFO "Keep the build type's debug information" ON)
set(QUILLARY_LINKER "" CACHE STRING
  "Linker for -fuse-ld= (empty: mold, else lld, where installed; else the default)")

# Targets that compile file by file: their sources define file-local names that collide
# in one batch. Each comes off the list once its names are made distinct. A collision is
# mostly a compile error (a redefinition, an ambiguous call); an overload that wins over a
# file's own function shows only as that function "defined but not used" (FBProxyTest.cpp's
# raised() lost to the template of Raised.h). In a batch that warning is an error, so
# such a loss cannot pass unseen: a file-local function or variable left unused is either
# dead or shadowed by another file's.
set(QUILLARY_UNITY_ERRORS -Werror=unused-function -Werror=unused-variable)
set(QUILLARY_NO_UNITY
  )
# Single files left out of their target's batches, for the same reason (paths from the top
# of the tree), each with the name it shares. Found with every source of a target in one
# batch and no file left out (-DQUILLARY_UNITY_BATCH_SIZE=0 -DQUILLARY_UNITY_SKIPS=OFF,
# build with -k 0), so that any batching compiles.
option(QUILLARY_UNITY_SKIPS "Leave the files of QUILLARY_UNITY_SKIP out of their batches" ON)
set(QUILLARY_UNITY_SKIP
  persistence/archive/FBUnarchiver.cpp                 # NilMarker (FBArchiver.cpp)
  persistence/objects/FBObject.cpp                     # project (FBEditingContext_Changes.cpp)
  persistence/foundation/FBErrorManager.cpp            # State, state() (FBObserverCenter.cpp)
  persistence/foundation/FBStringLatexExtension.cpp    # controlTable() (FBStringHTMLExtension)
  persistence/sql/FBSQLExpression_Qualifiers.cpp       # columnOf() (FBSQLExpression.cpp)
  persistence/sql/FBSQLFormatting.cpp                  # columnOf() (FBSQLExpression.cpp)
  persistence/tests/foundation/FBSortOrderingTest.cpp  # s() (FBArrayExtensionTest.cpp)
  persistence/tests/qualifiers/FBQualifierTest.cpp     # s(), kv() (FBComparisonMethodsTest ...)
  persistence/tests/qualifiers/NSStringQualifierExtensionTest.cpp # s()
  persistence/tests/sql/FBSQLExpressionWriteTest.cpp   # row() (FBSQLExpressionLiveTest.cpp)
  persistence/tests/messaging/FBProxyTest.cpp          # raised() (tests/support/Raised.h)
  persistence/tests/schema/MetaModelTest.cpp           # environment (ComparisonTest.cpp)
  persistence/tests/schema/SchemaUpdateTest.cpp        # environment (ComparisonTest.cpp)
  formula/parts/PowerPart.cpp                          # referenceLine() (IntegralPart.cpp)
  formula/tests/ExpressionPartTest.cpp                 # text() (SchemeTesting.h)
  formula/tests/ParentPartTest.cpp                     # Leaf (FunctionManagerTest.cpp)
  formula/tests/SchemeReadingTest.cpp                  # read() (MathMLParserTest.cpp)
  platform/dbclient/client/FBExecHandler.cpp           # ClassState (FBDatabaseConnection.cpp)
  platform/ui/app/NibLoading.cpp                       # registry() (graphics/Image.cpp)
  platform/ui/app/Window.cpp                           # rounded() (View.cpp)
  platform/ui/controls/ComboBoxCell.cpp                # ArrowWidth (BrowserCell.cpp)
  platform/ui/controls/ImageCell.cpp                   # ImageScaling (text/LayoutManager.h)
  platform/ui/controls/ImageView.cpp                   # ImageScaling (text/LayoutManager.h)
  platform/ui/files/FileWrapper_Serialized.cpp         # Reader, Writer (text/RTFReader ...)
  platform/ui/graphics/TestFontScope.cpp               # current()
  platform/ui/text/TextStorage.cpp                     # isParagraphSeparator() (TextLayout)
  platform/ui/tests/controls/ScrollViewTest.cpp        # areaOf() (CellTest.cpp)
  platform/ui/tests/pasteboard/PasteboardTest.cpp      # ObjectIDType (DraggingTest.cpp)
  platform/ui/tests/text/RTFTest.cpp                   # attributes() (DamagedInputTest.cpp)
  platform/ui/tests/text/ShapingTest.cpp               # Laid (LayoutManagerTest.cpp)
  platform/ui/tests/text/TextViewTest.cpp              # TextView, helvetica(), u()
  interfacekit/tests/views/FBItemViewTest.cpp          # fixture FBItemView (panelore::)
  interfacekit/panels/InfoPanelController.cpp          # shared() (panels/PreferencesController.cpp)
  interfacekit/session/ConnectController.cpp           # shared() (panels/PreferencesController.cpp)
  interfacekit/monitor/GetExecPasswordController.cpp   # shared() (panels/PreferencesController.cpp)
  interfacekit/monitor/FBDatabasesManager.cpp          # shared() (panels/PreferencesController.cpp)
  )

# The standard and Qt headers that nearly every file of a library takes; a library that
# links QtGui takes the GUI ones too. Libraries only: the test programs share one of their
# own (quillary_test_pch_host).
set(QUILLARY_PCH_STD <algorithm> <cstdint> <functional> <map> <memory> <optional> <string>
  <utility> <vector>)
set(QUILLARY_PCH_CORE <QByteArray> <QHash> <QList> <QString> <QStringList> <QVariant>)
set(QUILLARY_PCH_GUI <QColor> <QFont> <QImage> <QPainter>)
set(QUILLARY_PCH_WIDGETS <QWidget>)

# A program or library that links a shared library of the tree finds its symbols when it
# loads, so a change inside that library relinks only the library itself. (A header change
# still recompiles and relinks every file that includes it.)
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

if(NOT QUILLARY_DEBUG_INFO)
  add_compile_options(-g0)
  set(QUILLARY_TEST_DEBUG_FLAG -g0)
else()
  set(QUILLARY_TEST_DEBUG_FLAG -g1)
endif()

# The faster linkers of Debian 12, where installed; never required.
set(linker "${QUILLARY_LINKER}")
if(linker STREQUAL "")
  foreach(candidate mold lld)
    find_program(QUILLARY_${candidate}_PROGRAM NAMES ${candidate} ld.${candidate})
    if(QUILLARY_${candidate}_PROGRAM)
      set(linker ${candidate})
      break()
    endif()
  endforeach()
endif()
if(NOT linker STREQUAL "" AND NOT linker STREQUAL "default")
  check_linker_flag(CXX -fuse-ld=${linker} QUILLARY_LINKER_${linker}_WORKS)
  if(QUILLARY_LINKER_${linker}_WORKS)
    add_link_options(-fuse-ld=${linker})
    message(STATUS "Linking with ${linker}")
  endif()
endif()

# quillary_links_gui(<out> <dep>...): whether any of the dependencies brings QtGui.
function(quillary_links_gui out)
  set(result FALSE)
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^Qt6::(Gui|Widgets)$")
      set(result TRUE)
    elseif(TARGET ${dep} AND NOT dep MATCHES "::")
      get_target_property(interface ${dep} INTERFACE_LINK_LIBRARIES)
      if(interface)
        quillary_links_gui(nested ${interface})
        if(nested)
          set(result TRUE)
        endif()
      endif()
    endif()
    if(result)
      break()
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# quillary_speed_up(<target> LIBRARY|TEST [DEPS dep...])
# Unity batches for the target (unless listed in QUILLARY_NO_UNITY), and for a library its
# own precompiled header of the standard and Qt headers.
function(quillary_speed_up target kind)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(QUILLARY_UNITY AND NOT target IN_LIST QUILLARY_NO_UNITY)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUILLARY_UNITY_BATCH_SIZE})
    # In a batch every source is an included file, and GCC takes a class that uses a
    # file-local type for one that a header would show to several files.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    target_compile_options(${target} PRIVATE ${QUILLARY_UNITY_ERRORS})
  endif()
  if(kind STREQUAL "LIBRARY" AND QUILLARY_PCH)
    set(headers ${QUILLARY_PCH_STD} ${QUILLARY_PCH_CORE})
    quillary_links_gui(gui ${ARG_DEPS})
    if(gui)
      list(APPEND headers ${QUILLARY_PCH_GUI})
    endif()
    # Widgets are private to a library: only one that links them itself takes them.
    if(Qt6::Widgets IN_LIST ARG_DEPS)
      list(APPEND headers ${QUILLARY_PCH_WIDGETS})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()

# quillary_unity_skips(<target> <source>...): leaves the sources named in
# QUILLARY_UNITY_SKIP out of the target's batches.
function(quillary_unity_skips target)
  if(NOT QUILLARY_UNITY_SKIPS)
    return()
  endif()
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${source})
    if(path IN_LIST QUILLARY_UNITY_SKIP)
      set_source_files_properties(${source} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
