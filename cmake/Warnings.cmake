# One place for the warning flags every target of the project uses.
function(honeycomb_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    # GCC 12 reports -Wrestrict for std::string assignments and concatenations of short literals once they
    # are inlined at -O2/-O3 (GCC bug 105329): a false alarm inside libstdc++, so it is off for GCC 12 only.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
       AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
endfunction()
