# Build helpers shared by every runtime library, plug-in and tool.
#
# Layout conventions they rely on:
#   - a library's sources are every .cpp/.c below its folder, except the folders
#     tests/, testing/, fuzz/ and the platform folders of other platforms;
#   - platform folders are named posix, unix, linux, x86-64 (this build) and
#     macos, android, arm, neon, windows (other builds);
#   - instruction-set variants are units whose file name carries the set as a
#     suffix (foo_sse41.cpp, foo_avx2.cpp, foo_avx2_f16c.cpp): only they get the
#     matching -m flags, so the rest of the library runs on any x86-64.

set(QZ_ACTIVE_PLATFORM_DIRS posix unix linux x86-64)
set(QZ_ALL_PLATFORM_DIRS posix unix linux x86-64 macos android arm neon windows)

set(QZ_ISA_FLAGS_sse3   -msse3)
set(QZ_ISA_FLAGS_ssse3  -mssse3)
set(QZ_ISA_FLAGS_sse41  -msse4.1)
set(QZ_ISA_FLAGS_sse42  -msse4.2)
set(QZ_ISA_FLAGS_avx    -mavx)
set(QZ_ISA_FLAGS_avx2   -mavx2)
set(QZ_ISA_FLAGS_f16c   -mf16c)
set(QZ_ISA_FLAGS_fma    -mfma)
set(QZ_ISA_FLAGS_bmi1   -mbmi)
set(QZ_ISA_FLAGS_bmi2   -mbmi2)
set(QZ_ISA_FLAGS_pclmul -mpclmul)
set(QZ_ISA_NAMES sse3 ssse3 sse41 sse42 avx avx2 f16c fma bmi1 bmi2 pclmul)

# Warnings and sanitizers apply to every target of the tree.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
	add_compile_options(-Wall -Wextra -ffp-contract=off)
	if(QZ_WERROR)
		add_compile_options(-Werror)
	endif()
	if(QZ_ENABLE_ASAN_UBSAN)
		add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
		add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
	endif()
	if(QZ_BUILD_FUZZERS)
		# Coverage instrumentation for every library the fuzz targets reach.
		add_compile_options(-fsanitize=fuzzer-no-link)
	endif()
	if(QZ_ENABLE_TSAN)
		add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
		add_link_options(-fsanitize=thread)
	endif()
endif()

# qz_collect_sources(<out-var> <dir>): the library sources below <dir>.
function(qz_collect_sources out dir)
	file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
	set(_result)
	foreach(f ${_all})
		file(RELATIVE_PATH rel ${dir} ${f})
		if(rel MATCHES "(^|/)(tests|testing|fuzz)/")
			continue()
		endif()
		string(REPLACE "/" ";" _parts "${rel}")
		list(REMOVE_AT _parts -1)
		set(_skip FALSE)
		foreach(p ${_parts})
			list(FIND QZ_ALL_PLATFORM_DIRS ${p} _is_platform)
			list(FIND QZ_ACTIVE_PLATFORM_DIRS ${p} _is_active)
			if(_is_platform GREATER -1 AND _is_active EQUAL -1)
				set(_skip TRUE)
			endif()
		endforeach()
		if(NOT _skip)
			list(APPEND _result ${f})
		endif()
	endforeach()
	set(${out} ${_result} PARENT_SCOPE)
endfunction()

# qz_apply_isa_flags(<sources...>): per-unit -m flags from the file-name suffixes.
function(qz_apply_isa_flags)
	foreach(f ${ARGN})
		get_filename_component(_name ${f} NAME_WE)
		set(_flags)
		foreach(isa ${QZ_ISA_NAMES})
			if(_name MATCHES "_${isa}(_|$)")
				list(APPEND _flags ${QZ_ISA_FLAGS_${isa}})
			endif()
		endforeach()
		if(_flags)
			set_property(SOURCE ${f} APPEND PROPERTY COMPILE_OPTIONS ${_flags})
		endif()
	endforeach()
endfunction()

# qz_add_runtime_library(<name> [INCLUDE_DIRS dirs...] [DEPS libs...] [PRIVATE_DEPS libs...])
# Declares the static (PIC) library <name> from the sources of the calling folder,
# its tests (tests/*.cpp -> <name>_tests) and nothing else.
function(qz_add_runtime_library name)
	cmake_parse_arguments(ARG "" "" "INCLUDE_DIRS;DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
	qz_collect_sources(_srcs ${CMAKE_CURRENT_SOURCE_DIR})
	if(NOT _srcs)
		message(STATUS "${name}: no sources yet, library skipped")
		return()
	endif()
	qz_apply_isa_flags(${_srcs})
	add_library(${name} STATIC ${_srcs})
	if(NOT ARG_INCLUDE_DIRS)
		set(ARG_INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/include)
	endif()
	target_include_directories(${name} PUBLIC ${ARG_INCLUDE_DIRS})
	if(ARG_DEPS)
		target_link_libraries(${name} PUBLIC ${ARG_DEPS})
	endif()
	if(ARG_PRIVATE_DEPS)
		target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
	endif()
	qz_add_library_tests(${name} ${CMAKE_CURRENT_SOURCE_DIR}/tests DEPS ${ARG_TEST_DEPS})
endfunction()

# qz_add_library_tests(<lib> <dir> [DEPS libs...]): one GoogleTest binary <lib>_tests
# from <dir>/*.cpp, run through CTest. The kernel is started by qz_test_main.
function(qz_add_library_tests lib dir)
	cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
	if(NOT QZ_BUILD_TESTS)
		return()
	endif()
	file(GLOB _tsrcs CONFIGURE_DEPENDS ${dir}/*.cpp)
	if(NOT _tsrcs)
		return()
	endif()
	qz_apply_isa_flags(${_tsrcs})
	add_executable(${lib}_tests ${_tsrcs})
	target_link_libraries(${lib}_tests PRIVATE ${lib} ${ARG_DEPS} qz_test_main GTest::gtest)
	target_include_directories(${lib}_tests PRIVATE ${dir})
	gtest_discover_tests(${lib}_tests
		WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
		DISCOVERY_TIMEOUT 120
		PROPERTIES ENVIRONMENT "QZ_TEST_DATA_DIR=${dir}/data")
endfunction()

# qz_add_fuzzers(<lib> <dir>): one libFuzzer executable per <dir>/*_fuzz.cpp, linked
# with <lib>. Built only with QZ_BUILD_FUZZERS (clang); scripts/test.sh runs them for
# a short time with the seeds of <dir>/corpus/<name>/.
function(qz_add_fuzzers lib dir)
	if(NOT QZ_BUILD_FUZZERS)
		return()
	endif()
	file(GLOB _fsrcs CONFIGURE_DEPENDS ${dir}/*_fuzz.cpp)
	foreach(src ${_fsrcs})
		get_filename_component(_name ${src} NAME_WE)
		add_executable(${_name} ${src})
		target_link_libraries(${_name} PRIVATE ${lib})
		target_link_options(${_name} PRIVATE -fsanitize=fuzzer)
		set_property(GLOBAL APPEND PROPERTY QZ_FUZZERS ${_name})
	endforeach()
endfunction()
