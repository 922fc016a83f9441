# Hardening, as a distribution builds its packages: the stack protector on every function with an
# array or an address taken, stack-clash probes, position-independent executables, relocations
# read-only after start-up and bound at once, and the checked forms of the C library's string and
# memory functions (_FORTIFY_SOURCE). Those checks need optimisation, so they are on only in the
# optimised build types, ZEBU_HARDENED_CONFIGS: the default RelWithDebInfo, Release and
# MinSizeRel, and so the package. Branch-target and shadow-stack markers (-fcf-protection) are
# compiled in where the compiler has them; the program is marked as using them only where the C
# library's start-up files are marked too, which Debian 12's are not. A sanitizer or fuzz build
# leaves it all out: the sanitizers check more, and the checked functions would hide calls from
# them.
set(ZEBU_HARDENED_CONFIGS Release RelWithDebInfo MinSizeRel)
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "ZEBU_HAS${flag}" supported)
    check_cxx_compiler_flag(${flag} ${supported})
    if(${supported})
        add_compile_options(${flag})
    endif()
endforeach()

# A compiler that defines _FORTIFY_SOURCE itself would warn about a second definition.
string(JOIN "," configs ${ZEBU_HARDENED_CONFIGS})
add_compile_options("$<$<CONFIG:${configs}>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")

# Position-independent executables. Every object of the project ends up in an executable, the
# static libraries' too, so all are compiled with -fPIE: the -fPIC that CMake gives static
# libraries for POSITION_INDEPENDENT_CODE lets any function be interposed, which stops the
# compiler inlining calls inside a file (reading the work files took 40% longer with it).
check_cxx_compiler_flag(-fPIE ZEBU_HAS_FPIE)
check_linker_flag(CXX -pie ZEBU_HAS_PIE)
if(ZEBU_HAS_FPIE AND ZEBU_HAS_PIE)
    add_compile_options(-fPIE)
    add_link_options(-pie)
endif()

check_linker_flag(CXX "-Wl,-z,relro,-z,now" ZEBU_HAS_RELRO_NOW)
if(ZEBU_HAS_RELRO_NOW)
    add_link_options("-Wl,-z,relro,-z,now")
endif()
