# Entry points. `make demo` runs the main job; `make test` runs the whole suite twice: built by g++
# with AddressSanitizer and UndefinedBehaviorSanitizer, and built by the second compiler (clang).
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20

.PHONY: deps demo test test-dev test-asan test-tsan test-clang bench bench-check fuzz format format-check \
	install package docs abi-baseline clean

deps:
	@bash scripts/install-deps.sh

demo: deps
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS) --target pxu
	bash tools/pxu/demo.sh build/dev/tools/pxu/pxu

test: deps test-asan test-clang

# The whole suite in a plain debug build (g++): the quickest lane while developing.
test-dev: deps
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)
	ctest --preset dev -j $(JOBS)

# The whole suite with AddressSanitizer and UndefinedBehaviorSanitizer (g++).
test-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The whole suite under ThreadSanitizer.
test-tsan: deps
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

# The second compiler: the whole suite built and run with clang.
test-clang: deps
	cmake --preset clang >/dev/null
	cmake --build --preset clang -j $(JOBS)
	ctest --preset clang -j $(JOBS)

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	bash bench/run.sh build/release/bench

# Every bound in bench/bounds.tsv against the benchmarks of the release build, one line per
# bound; fails when any does. Timings on a shared machine are noisy: not part of .ci/run.
bench-check: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	bash bench/check.sh build/release/bench

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	bash fuzz/run.sh build/fuzz/fuzz $(FUZZ_SECONDS)

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format-14 -i

format-check: deps
	git ls-files '*.cpp' '*.hpp' | xargs clang-format-14 --dry-run --Werror

install: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	cmake --install build/release --prefix $(or $(PREFIX),build/install)

# The Debian package (build/release/px-utility_<version>_<arch>.deb) from the release build.
package: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	cd build/release && cpack -G DEB

# The API reference (build/release/docs/html/index.html); fails on any Doxygen warning.
docs: deps
	cmake --preset release >/dev/null
	cmake --build --preset release --target docs

# Rewrites the ABI baseline (abi/libpx_utility.abi) from the release build of the library.
abi-baseline: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target px_utility
	bash scripts/abi.sh baseline build/release

clean:
	rm -rf build
