# One place for the warning flags every target of the project uses.
function(honeycomb_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
