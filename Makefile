# The two set-up commands of the README: `make demo` and `make test`.
BUILD ?= build
JOBS ?= 2
WITH_QT ?= ON

.PHONY: deps build demo test bench bench-shop bench-conversion clean windows-deps windows windows-test

deps:
	BOOKMOVE_WITH_QT=$(WITH_QT) bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DBOOKMOVE_WITH_QT=$(WITH_QT) > /dev/null
	cmake --build $(BUILD) -j$(JOBS)

# The main job on embedded defaults: a sample shop copied whole into a freshly installed database.
demo: build
	$(BUILD)/cli/bookmove-cli demo --dir demo

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The copy-job benchmark (one million rows).
bench: build
	$(BUILD)/bench/copy_bench --rows 1000000

# The whole-shop copy against gbak backup + restore of the same shop (10 times the demo shop).
bench-shop: build
	$(BUILD)/bench/shop_bench --scale 200

# The standard to big-customer conversion on the stand-in, and through ODBC and FreeTDS to the
# stand-in served over TDS, against our Firebird to Firebird copy.
bench-conversion: build
	$(BUILD)/bench/conversion_bench --scale 20 --over-tds

# The Windows cross build (mingw-w64) of the core, the console program and the tests, and their
# run under Wine. The desktop program is built on Windows itself (see the README).
WIN_BUILD ?= build-windows

# The host's packages too: Firebird's headers, unixODBC and its drivers, which Wine's odbc32 uses.
windows-deps:
	BOOKMOVE_WITH_QT=OFF bash scripts/install-deps.sh
	bash scripts/install-windows-deps.sh $(WIN_BUILD)/sqlite-amalgamation

CCACHE := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

windows: windows-deps
	cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DBOOKMOVE_WITH_QT=OFF \
	  -DBOOKMOVE_SQLITE_AMALGAMATION=$(abspath $(WIN_BUILD))/sqlite-amalgamation \
	  -DBOOKMOVE_GTEST_SOURCE=/usr/src/googletest $(CCACHE) > /dev/null
	cmake --build $(WIN_BUILD) -j$(JOBS)

# The suites under Wine, then a check that Firebird suites without a client are reported as not run.
windows-test: windows
	bash scripts/windows-test.sh $(WIN_BUILD)
	bash scripts/windows-test-reporting.sh $(WIN_BUILD)

clean:
	rm -rf $(BUILD) $(WIN_BUILD)
